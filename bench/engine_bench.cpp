// Each editor's load, full save, and full save followed by its undo, on a small and on a 4 GiB
// sparse save state, beside the least the same groups can do with plain POSIX calls
// (bench/minimal_save.h). Prints the ratios of the medians at the end (run with
// --benchmark_repetitions=N for N > 1).
#include "bench/minimal_save.h"
#include "games/game_editors.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

using namespace korvalla;
using namespace korvalla::bench;

namespace {

constexpr long long smallSize = 64 << 10;
// LL, as 4 << 30 does not fit an int.
constexpr long long hugeSize = 4LL << 30;

void baselineLoad(benchmark::State& state, const EditorDefinition& editor, const std::string& path)
{
    for (auto _ : state)
        minimalLoad(path, editor);
}

void baselineSave(benchmark::State& state, const EditorDefinition& editor, const std::string& path)
{
    // Built before the timed loop, so that only the POSIX calls are measured.
    const std::vector<Runs> groups = saveGroups(editor);
    for (auto _ : state)
        minimalSave(path, groups);
}

void baselineSaveAndUndo(benchmark::State& state, const EditorDefinition& editor, const std::string& path)
{
    const std::vector<Runs> groups = saveGroups(editor);
    // The groups' own bytes, so minimalUndo writes again what the save wrote: it costs the calls
    // of an undo without restoring older values.
    const Runs undo = allRuns(groups);
    for (auto _ : state) {
        minimalSave(path, groups);
        minimalUndo(path, undo);
    }
}

void editorLoad(benchmark::State& state, const EditorDefinition& editor, const std::string& path)
{
    // One EditorState serves all the loads of the loop, so its making is not in the time.
    EditorState editorState(editor);
    for (auto _ : state)
        if (editorState.load(path).kind != Outcome::Kind::Done)
            state.SkipWithError("load failed");
}

// Gives an editor with the file loaded and its edits armed. The callers make it before their timed
// loops, so neither step enters their times.
EditorState armedEditor(const EditorDefinition& editor, const std::string& path)
{
    EditorState editorState(editor);
    editorState.load(path);
    armEverything(editorState);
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
    // The undo runs only after a save that was done, and a failure of either marks the benchmark
    // as failed.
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
            // A median, once in, is never replaced by the time of a single repetition; without a
            // median the last repetition's time stands. An aggregate carries the same run_name as
            // its repetitions, so both use one key.
            if (run.run_type == Run::RT_Iteration && !medians_.contains(run.run_name.str()))
                nanoseconds_[run.run_name.str()] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_.insert(run.run_name.str());
                nanoseconds_[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
    }

    // Needs a reported time for each id, operation and size, from both the editor and the
    // baseline: at() throws for a missing name. Call it after the benchmarks have run.
    void printRatios(const std::vector<std::string>& ids) const
    {
        std::printf("\n%-6s %-9s %16s %16s %14s\n", "editor", "op", "64K vs baseline",
                    "4G vs baseline", "4G vs 64K");
        for (const std::string& id : ids) {
            for (const char* op : {"load", "save", "save+undo"}) {
                auto time = [&](const char* who, const char* size) {
                    return nanoseconds_.at(std::string(who) + "/" + op + "/" + id + "/" + size);
                };
                // Times of 30 for the editor and 20 for the baseline at 64K print 1.50x. If the
                // editor takes 33 at 4G, the last column shows 1.10x; near 1, the time does not
                // grow with the file.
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
    // The process id keeps two runs at once out of each other's folder, which is removed at the
    // end.
    const auto dir = std::filesystem::temp_directory_path() / ("korvalla-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::map<std::string, std::string> files{{"64K", makeFile(dir.string(), "small", smallSize)},
                                                   {"4G", makeFile(dir.string(), "huge", hugeSize)}};
    std::vector<std::string> ids;
    for (const EditorDefinition& editor : gameEditors()) {
        ids.push_back(editor.id);
        for (const auto& [size, path] : files) {
            // The names have four parts, who/op/id/size, and printRatios builds the same ones to
            // look the times up. A change here must be made there too.
            const std::string suffix = editor.id + "/" + size;
            benchmark::RegisterBenchmark(("baseline/load/" + suffix).c_str(), baselineLoad, editor, path);
            benchmark::RegisterBenchmark(("editor/load/" + suffix).c_str(), editorLoad, editor, path);
            benchmark::RegisterBenchmark(("baseline/save/" + suffix).c_str(), baselineSave, editor, path);
            benchmark::RegisterBenchmark(("editor/save/" + suffix).c_str(), editorSave, editor, path);
            benchmark::RegisterBenchmark(("baseline/save+undo/" + suffix).c_str(), baselineSaveAndUndo, editor, path);
            benchmark::RegisterBenchmark(("editor/save+undo/" + suffix).c_str(), editorSaveAndUndo, editor, path);
        }
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(ids);
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);
}
