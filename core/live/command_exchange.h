#pragma once

#include "core/live/datagram_link.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace korvalla {

// One request of RetroArch's network commands, and how its reply begins: the reply of a memory
// request repeats its command and address, so that it is told apart from the replies of others.
struct CommandRequest {
    std::string text;
    std::string replyCommand;  // the reply's first word; empty for a reply of no fixed word (VERSION)
    std::optional<unsigned long> replyAddress;  // the reply's second word, read as hexadecimal
    bool answered = true;  // false for a request that gets no reply (WRITE_CORE_RAM)
    bool again = true;  // whether it is sent once more when its reply does not come; never a write
};

// Requests sent together and their replies taken in any order, as a running emulator answers them
// at its next frame. UDP may lose a datagram or bring it late: a reply that matches no request
// left waiting is dropped (and kept to be shown, should nothing else come), and so is the second
// reply of an earlier request that was sent twice, which a later request like it must not take.
class CommandExchange {
public:
    CommandExchange(DatagramLink& link, std::chrono::milliseconds replyWait);

    // The replies, in the requests' order; none where no reply came within the wait, and for a
    // request that gets none. Requests whose reply did not come are sent once more where `again`.
    std::vector<std::optional<std::string>> run(const std::vector<CommandRequest>& requests);
    // The last reply that matched no request, if any came.
    const std::optional<std::string>& unmatched() const { return unmatched_; }

private:
    void dropWaiting();
    bool settle(const std::vector<std::string>& words);
    void collect(const std::vector<CommandRequest>& requests, std::vector<std::optional<std::string>>& replies,
                 std::size_t sent);

    DatagramLink* link_;
    std::chrono::milliseconds replyWait_;
    std::optional<std::string> unmatched_;
    std::vector<CommandRequest> owed_;  // requests of earlier runs whose second reply may still come
};

// The words of a reply, split at blanks and line ends.
std::vector<std::string> replyWords(const std::string& reply);
// An address as the commands write it: hexadecimal, in small letters, without leading zeros.
std::string hexAddress(std::size_t value);
// A reply as a message quotes it: without its line end, and cut short after 80 characters.
std::string shownReply(std::string reply);
// The emulator's words for a refusal: what follows "-1" in "<command> <address> -1 <reason>".
std::optional<std::string> refusalIn(const std::vector<std::string>& words);

// What GET_STATUS answers: "GET_STATUS PLAYING super_nes,snes_probe,crc32=2c6bf03b".
struct GameStatus {
    std::string state;  // PLAYING, PAUSED, CONTENTLESS
    std::string system;  // the core's system, or its own name
    std::string game;
    std::string identity;  // all but the state, which stays while the game runs
};
std::optional<GameStatus> parseStatus(std::string reply);

}  // namespace korvalla
