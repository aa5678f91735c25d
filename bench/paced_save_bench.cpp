// A full save of each editor, and a full save with its undo, against the least the same groups
// can do with plain POSIX calls (bench/minimal_save.h), in a folder on a real disk or a RAM disk
// (/dev/shm, where the engine's own work is the larger part): the two are run in turn, their order
// swapped each round, with a pause after each as a player's clicks leave, and the medians are
// compared. Beside each, how often the editor asks the heap for memory once it has saved twice:
// the in-place buffers and the reuse of the last record's memory exist to keep that at 0.
//   paced_save_bench FOLDER [ROUNDS]
#include "bench/minimal_save.h"
#include "games/game_editors.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <thread>

using namespace korvalla;
using namespace korvalla::bench;
using Clock = std::chrono::steady_clock;

std::size_t allocations = 0;

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

constexpr auto pause = std::chrono::milliseconds(30);

// The heap allocations `job` makes.
template <typename Job>
std::size_t allocationsOf(Job job)
{
    const std::size_t before = allocations;
    job();
    return allocations - before;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The medians, in microseconds, of `editor` and `minimal` run in turn `rounds` times.
std::pair<double, double> interleaved(int rounds, const std::function<void()>& editor,
                                      const std::function<void()>& minimal)
{
    std::vector<double> editorTimes, minimalTimes;
    auto time = [](const std::function<void()>& work) {
        const auto start = Clock::now();
        work();
        const std::chrono::duration<double, std::micro> took = Clock::now() - start;
        std::this_thread::sleep_for(pause);
        return took.count();
    };
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            editorTimes.push_back(time(editor));
            minimalTimes.push_back(time(minimal));
        } else {
            minimalTimes.push_back(time(minimal));
            editorTimes.push_back(time(editor));
        }
    }
    return {median(editorTimes), median(minimalTimes)};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: paced_save_bench FOLDER [ROUNDS]\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / ("korvalla-paced-" + std::to_string(::getpid()));
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 40;
    std::filesystem::create_directories(folder);
    const std::string path = makeFile(folder.string(), "state", 64 << 10);

    std::printf("paced saves in %s, %d rounds, medians in microseconds\n", argv[1], rounds);
    std::printf("%-6s %-9s %10s %10s %8s %7s\n", "editor", "op", "editor", "minimal", "ratio", "allocs");
    for (const EditorDefinition& editor : gameEditors()) {
        EditorState state(editor);
        state.load(path);
        armEverything(state);
        const std::vector<Runs> groups = saveGroups(editor);
        const Runs undo = allRuns(groups);
        const auto [saveTime, minimalSaveTime] = interleaved(
            rounds, [&] { state.save(); }, [&] { minimalSave(path, groups); });
        const auto [undoTime, minimalUndoTime] = interleaved(
            rounds, [&] { state.save(); state.undoSave(); },
            [&] { minimalSave(path, groups); minimalUndo(path, undo); });
        const std::size_t saveAllocations = allocationsOf([&] { state.save(); });
        state.save();
        const std::size_t undoAllocations = allocationsOf([&] { state.undoSave(); });
        std::printf("%-6s %-9s %10.0f %10.0f %7.2fx %7zu\n", editor.id.c_str(), "save", saveTime,
                    minimalSaveTime, saveTime / minimalSaveTime, saveAllocations);
        std::printf("%-6s %-9s %10.0f %10.0f %7.2fx %7zu\n", editor.id.c_str(), "save+undo", undoTime,
                    minimalUndoTime, undoTime / minimalUndoTime, undoAllocations);
    }

    std::filesystem::remove_all(folder);
}
