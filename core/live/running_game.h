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

// A running game of an emulator that answers RetroArch's network commands, found once; each action
// on it then opens the link anew (a GameSession).
class RunningGame {
public:
    // Finds the emulator at `typed`, an address with or without ":port" (without, the port of the
    // player's RetroArch configuration, or else RetroArch's own, and then the FCEUX script's), and checks that it runs a game of `console`, edited by `caption`, and
    // lets its work RAM be reached. Throws LiveError.
    static RunningGame find(const std::string& typed, const Console& console, const std::string& caption,
                            std::chrono::milliseconds wait = replyWait);

    // "RetroArch 1.14.0, super_nes, snes_probe": the emulator, its core's system or name, the game.
    const std::string& description() const { return description_; }
    // "127.0.0.1:55355"
    std::string where() const;
    const Console& console() const { return *console_; }
    Addressing addressing() const { return addressing_; }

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

// One action's requests to a running game, over a link of its own that closes with it. Its first
// requests check that the emulator still runs the same game. Throws LiveError.
class GameSession {
public:
    explicit GameSession(const RunningGame& game);

    // The bytes of each span.
    std::vector<std::vector<Byte>> read(const std::vector<RamSpan>& spans);
    struct Written {
        std::vector<std::string> refusals;  // the emulator's words for each write it refused
        std::vector<std::vector<Byte>> readBack;  // each span's bytes after the writes
    };
    // Sends the writes and the reads of `spans` after them, together.
    Written writeThenRead(const std::vector<RamRun>& runs, const std::vector<RamSpan>& spans);

private:
    std::vector<CommandRequest> readRequests(const std::vector<RamSpan>& spans) const;
    std::vector<std::vector<Byte>> readReplies(const std::vector<RamSpan>& spans,
                                               const std::vector<std::optional<std::string>>& replies,
                                               std::size_t first) const;
    void checkGame(const std::optional<std::string>& reply);
    [[noreturn]] void noAnswer(const std::string& request) const;

    const RunningGame* game_;
    std::unique_ptr<DatagramLink> link_;
    CommandExchange exchange_;
    bool checked_ = false;
};

}  // namespace korvalla
