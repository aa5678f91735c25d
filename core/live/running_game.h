#pragma once

#include "core/formats/console.h"
#include "core/live/command_exchange.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvalla {

// RetroArch's network commands listen here unless its configuration says otherwise; the FCEUX
// script that comes with the program listens on the next port.
inline constexpr std::uint16_t retroArchPort = 55355;
inline constexpr std::uint16_t fceuxScriptPort = 55356;
inline constexpr std::chrono::milliseconds replyWait{300};

// How a core lets its work RAM be reached: through its memory map, at the console's own addresses,
// or through the work-RAM commands, from 0.
enum class Addressing { MemoryMap, WorkRam };

// Bytes of the console's work RAM; `first` counts from its start.
struct RamSpan {
    std::size_t first;
    std::size_t count;
};

struct RamRun {
    std::size_t first;
    std::vector<Byte> bytes;
};

// Where the console's processor sees byte `index` of its work RAM, as its programmers write it:
// "$0439" on the NES, "$7E0439" on the SNES.
std::string shownAddress(const Console& console, std::size_t index);

// A running game of an emulator that answers RetroArch's network commands, found once; each action
// on it then opens the link anew (a GameSession).
class RunningGame {
public:
    // Finds the emulator at `typed`, an address with or without ":port" (without, the port of the
    // player's RetroArch configuration, or else RetroArch's own, and then the FCEUX script's), and
    // checks that it runs a game of `console`, edited by `caption`, and lets its work RAM be
    // reached. Throws LiveError.
    static RunningGame find(const std::string& typed, const Console& console, const std::string& caption,
                            std::chrono::milliseconds wait = replyWait);

    // "RetroArch 1.14.0, super_nes, snes_probe": the emulator, its core's system or name, the game.
    const std::string& description() const { return description_; }
    // "127.0.0.1:55355"
    std::string where() const;
    const Console& console() const { return *console_; }
    // Whether a reply to GET_STATUS names the game found, which a new game or another core would not.
    bool runsSameGame(const std::string& statusReply) const;

private:
    friend class GameSession;
    RunningGame() = default;

    std::string host_;
    std::uint16_t port_ = 0;
    std::chrono::milliseconds wait_{};
    std::string game_;  // the status's system, game and checksum, which stay while the game runs
    std::string description_;
    const Console* console_ = nullptr;
    Addressing addressing_ = Addressing::MemoryMap;
};

}  // namespace korvalla
