#pragma once

#include "core/live/running_game.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvalla {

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
