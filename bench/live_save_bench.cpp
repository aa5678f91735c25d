// The time of a live save of Super Korvalla 2 with every cheat armed and its field set, into the
// game an emulator runs, and the requests it sends:
//   live_save_bench ADDRESS [SAVES]
// Prints the median, the 95th percentile and the slowest of SAVES saves (200 by default).
#include "core/live/live_store.h"
#include "games/game_editors.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace korvalla;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: live_save_bench ADDRESS [SAVES]\n");
        return 2;
    }
    const int saves = argc > 2 ? std::stoi(argv[2]) : 200;
    const EditorDefinition& definition = gameEditor("Snes2");
    try {
        RunningGame game = RunningGame::find(argv[1], *definition.console, definition.caption);
        EditorState state(definition);
        const Outcome connected = state.useStore(std::make_unique<LiveStore>(game));
        if (connected.kind != Outcome::Kind::Done) {
            std::fprintf(stderr, "%s\n", connected.message.c_str());
            return 1;
        }
        for (std::size_t i = 0; i < definition.cheats.size(); ++i)
            state.toggle(i);
        std::vector<double> times;
        for (int i = 0; i < saves; ++i) {
            // A value of its own each time, so that every save changes a byte.
            state.setFieldText(0, std::to_string(i % 200));
            const auto start = std::chrono::steady_clock::now();
            const Outcome outcome = state.save();
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (outcome.kind != Outcome::Kind::Done) {
                std::fprintf(stderr, "the save failed: %s\n", outcome.message.c_str());
                return 1;
            }
        }
        std::sort(times.begin(), times.end());
        std::printf("live full save of Super Korvalla 2 into %s (%d saves): median %.2f ms, 95th percentile %.2f ms, "
                    "slowest %.2f ms; goal: one frame, 16.7 ms\n",
                    game.description().c_str(), saves, times[times.size() / 2], times[times.size() * 95 / 100],
                    times.back());
    } catch (const LiveError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
