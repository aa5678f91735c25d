// Each editor's load, full save, and full save followed by its undo, on a small and on a 4 GiB
// sparse save state, beside a baseline that does the least the same groups can do with plain POSIX
// calls: per group one open, the file's length where it writes, one positioned read per contiguous
// run of bytes (of what a write replaces), one positioned write per run, a flush of what it wrote,
// one close. The undo is one more such group. Prints the ratios of the medians at the end (run with
// --benchmark_repetitions=N for N > 1).
#include "games/nes_editors.h"
#include "games/snes_editors.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <set>
#include <unistd.h>

using namespace korvalla;

namespace {

constexpr off_t smallSize = 64 << 10;
constexpr off_t hugeSize = off_t(4) << 30;

std::string makeFile(const std::filesystem::path& dir, const char* name, off_t size)
{
    const std::string path = (dir / name).string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    std::vector<char> pattern(smallSize);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = char(i * 37);
    if (fd < 0 || ::pwrite(fd, pattern.data(), pattern.size(), 0) != smallSize ||
        ::ftruncate(fd, size) != 0 || ::close(fd) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return path;
}

// Contiguous runs of a group's bytes, as (first offset, bytes).
using Runs = std::vector<std::pair<Offset, std::vector<Byte>>>;

Runs runsOf(const std::map<Offset, Byte>& bytes)
{
    Runs runs;
    for (const auto& [offset, value] : bytes) {
        if (runs.empty() || runs.back().first + runs.back().second.size() != offset)
            runs.push_back({offset, {}});
        runs.back().second.push_back(value);
    }
    return runs;
}

std::vector<Runs> saveGroups(const EditorDefinition& editor)
{
    std::vector<Runs> groups;
    for (const CheatToggle& cheat : editor.cheats) {
        for (const auto& group : cheat.groups) {
            std::map<Offset, Byte> bytes;
            for (const FillRun& run : group)
                for (std::size_t k = 0; k < run.count; ++k)
                    bytes[run.first + k] = run.valueAt(k);
            groups.push_back(runsOf(bytes));
        }
    }
    if (editor.choice)
        groups.push_back(runsOf({{editor.choice->offset, editor.choice->entries.back().value}}));
    std::map<Offset, Byte> fields;
    for (const ByteField& field : editor.fields)
        fields[field.offset] = 9;
    groups.push_back(runsOf(fields));
    return groups;
}

void baselineLoad(benchmark::State& state, const EditorDefinition& editor, const std::string& path)
{
    std::map<Offset, Byte> fields;
    for (const ByteField& field : editor.fields)
        fields[field.offset] = 0;
    Runs runs = runsOf(fields);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        for (auto& [first, bytes] : runs)
            benchmark::DoNotOptimize(::pread(fd, bytes.data(), bytes.size(), off_t(first)));
        ::close(fd);
    }
}

// One group: reads what each run holds, then writes the run.
void baselineGroup(const std::string& path, const Runs& runs)
{
    static std::vector<Byte> old(4096);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    struct stat status {};
    benchmark::DoNotOptimize(::fstat(fd, &status));
    for (const auto& [first, bytes] : runs) {
        benchmark::DoNotOptimize(::pread(fd, old.data(), bytes.size(), off_t(first)));
        benchmark::DoNotOptimize(::pwrite(fd, bytes.data(), bytes.size(), off_t(first)));
    }
    if (!runs.empty())
        ::fdatasync(fd);
    ::close(fd);
}

void baselineSave(benchmark::State& state, const EditorDefinition& editor, const std::string& path)
{
    const std::vector<Runs> groups = saveGroups(editor);
    for (auto _ : state)
        for (const Runs& runs : groups)
            baselineGroup(path, runs);
}

void baselineSaveAndUndo(benchmark::State& state, const EditorDefinition& editor, const std::string& path)
{
    const std::vector<Runs> groups = saveGroups(editor);
    std::map<Offset, Byte> all;
    for (const Runs& runs : groups)
        for (const auto& [first, bytes] : runs)
            for (std::size_t k = 0; k < bytes.size(); ++k)
                all[first + k] = bytes[k];
    const Runs undo = runsOf(all);
    for (auto _ : state) {
        for (const Runs& runs : groups)
            baselineGroup(path, runs);
        baselineGroup(path, undo);
    }
}

void editorLoad(benchmark::State& state, const EditorDefinition& editor, const std::string& path)
{
    EditorState editorState(editor);
    for (auto _ : state)
        if (editorState.load(path).kind != Outcome::Kind::Done)
            state.SkipWithError("load failed");
}

EditorState armedEditor(const EditorDefinition& editor, const std::string& path)
{
    EditorState editorState(editor);
    editorState.load(path);
    for (std::size_t i = 0; i < editor.cheats.size(); ++i)
        editorState.toggle(i);
    if (editor.choice)
        editorState.choose(editor.choice->entries.back().text);
    for (std::size_t i = 0; i < editor.fields.size(); ++i)
        editorState.setFieldText(i, "9");
    return editorState;
}

void editorSave(benchmark::State& state, const EditorDefinition& editor, const std::string& path)
{
    EditorState editorState = armedEditor(editor, path);
    for (auto _ : state)
        if (editorState.save().kind != Outcome::Kind::Done)
            state.SkipWithError("save failed");
}

void editorSaveAndUndo(benchmark::State& state, const EditorDefinition& editor, const std::string& path)
{
    EditorState editorState = armedEditor(editor, path);
    for (auto _ : state)
        if (editorState.save().kind != Outcome::Kind::Done ||
            editorState.undoSave().kind != Outcome::Kind::Done)
            state.SkipWithError("save or undo failed");
}

// Keeps each benchmark's time per iteration, the median of its repetitions where there are
// several, and prints the ratios once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !medians_.contains(run.run_name.str()))
                nanoseconds_[run.run_name.str()] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_.insert(run.run_name.str());
                nanoseconds_[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
    }

    void printRatios(const std::vector<std::string>& ids) const
    {
        std::printf("\n%-6s %-9s %16s %16s %14s\n", "editor", "op", "64K vs baseline",
                    "4G vs baseline", "4G vs 64K");
        for (const std::string& id : ids) {
            for (const char* op : {"load", "save", "save+undo"}) {
                auto time = [&](const char* who, const char* size) {
                    return nanoseconds_.at(std::string(who) + "/" + op + "/" + id + "/" + size);
                };
                std::printf("%-6s %-9s %15.2fx %15.2fx %13.2fx\n", id.c_str(), op,
                            time("editor", "64K") / time("baseline", "64K"),
                            time("editor", "4G") / time("baseline", "4G"),
                            time("editor", "4G") / time("editor", "64K"));
            }
        }
    }

private:
    std::map<std::string, double> nanoseconds_;
    std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv)
{
    const auto dir = std::filesystem::temp_directory_path() / ("korvalla-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::map<std::string, std::string> files{{"64K", makeFile(dir, "small", smallSize)},
                                                   {"4G", makeFile(dir, "huge", hugeSize)}};
    std::vector<std::string> ids;
    for (const auto* editors : {&nesEditors(), &snesEditors()}) {
        for (const EditorDefinition& editor : *editors) {
            ids.push_back(editor.id);
            for (const auto& [size, path] : files) {
                const std::string suffix = editor.id + "/" + size;
                benchmark::RegisterBenchmark(("baseline/load/" + suffix).c_str(), baselineLoad, editor, path);
                benchmark::RegisterBenchmark(("editor/load/" + suffix).c_str(), editorLoad, editor, path);
                benchmark::RegisterBenchmark(("baseline/save/" + suffix).c_str(), baselineSave, editor, path);
                benchmark::RegisterBenchmark(("editor/save/" + suffix).c_str(), editorSave, editor, path);
                benchmark::RegisterBenchmark(("baseline/save+undo/" + suffix).c_str(), baselineSaveAndUndo, editor, path);
                benchmark::RegisterBenchmark(("editor/save+undo/" + suffix).c_str(), editorSaveAndUndo, editor, path);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(ids);
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);
}
