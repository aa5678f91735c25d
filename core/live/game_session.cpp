/*
 * Turns spans and runs of work RAM into RetroArch's read and write commands, and the text replies
 * back into bytes. Long spans and runs are cut into pieces that fit a datagram, and a reply is
 * found again by its place in the list, so requests and replies must be cut alike. Until checked_
 * is set, a call also asks GET_STATUS and compares the answer with the RunningGame, which must
 * outlive the session. A failed read throws LiveError, while refused writes are collected for the
 * caller.
 */
#include "core/live/game_session.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace korvalla {

namespace {

// RetroArch reads a datagram of at most 2,048 characters and misreads a longer one; a byte of a
// write costs three.
constexpr std::size_t largestWrite = 512;
// A read's reply costs three characters a byte, well within a datagram.
constexpr std::size_t largestRead = 4096;

}  // namespace

// exchange_ talks through *link_, so link_ must stay declared before exchange_ in the class:
// members are built in that order.
GameSession::GameSession(const RunningGame& game)
    : game_(&game), link_(openDatagramLink(game.host_, game.port_)), exchange_(*link_, game.wait_)
{
}

// The status goes with the session's first reads, which write nothing: a game that changed since
// is refused before any write is sent.
void GameSession::checkGame(const std::optional<std::string>& reply)
{
    if (!reply)
        noAnswer("GET_STATUS");
    if (!game_->runsSameGame(*reply))
        throw LiveError("The emulator on " + game_->where() + " no longer runs the game it ran (" +
                        game_->description_ + "): connect to it again");
    // Set only after both tests pass, so a session whose check threw asks for the status again at
    // its next call.
    checked_ = true;
}

void GameSession::noAnswer(const std::string& request) const
{
    std::string message = "The emulator on " + game_->where() + " did not answer " + request;
    if (const auto& other = exchange_.unmatched())
        message += " (it answered " + shownReply(*other) + ", which is no answer to it)";
    throw LiveError(message);
}

// Cuts each span into reads of at most largestRead bytes: 10,000 bytes become 4,096, 4,096 and
// 1,808. An empty span gives no request.
std::vector<CommandRequest> GameSession::readRequests(const std::vector<RamSpan>& spans) const
{
    const bool map = game_->addressing_ == Addressing::MemoryMap;
    const std::string command = map ? "READ_CORE_MEMORY" : "READ_CORE_RAM";
    // Memory-map addresses are the console's own, so the work RAM's place on the bus is added; the
    // work-RAM commands count from 0. With workRamOnBus at 0x7E0000, index 0x10 is asked for as
    // 7e0010.
    const std::size_t base = map ? game_->console_->workRamOnBus : 0;
    std::vector<CommandRequest> requests;
    for (const RamSpan& span : spans) {
        for (std::size_t at = 0; at < span.count; at += largestRead) {
            const std::size_t address = base + span.first + at;
            const std::size_t count = std::min(largestRead, span.count - at);
            requests.push_back({command + " " + hexAddress(address) + " " + std::to_string(count), command, address});
        }
    }
    return requests;
}

std::vector<std::vector<Byte>> GameSession::readReplies(const std::vector<RamSpan>& spans,
                                                        const std::vector<std::optional<std::string>>& replies,
                                                        std::size_t first) const
{
    const Console& console = *game_->console_;
    std::vector<std::vector<Byte>> bytes;
    std::size_t reply = first;
    for (const RamSpan& span : spans) {
        std::vector<Byte>& spanBytes = bytes.emplace_back();
        // Steps exactly as readRequests does, one reply for each piece. `reply` runs on across the
        // spans, and starts at `first` to pass over the replies to the status or the writes.
        for (std::size_t at = 0; at < span.count; at += largestRead, ++reply) {
            const std::size_t count = std::min(largestRead, span.count - at);
            const std::string where = shownAddress(console, span.first + at);
            if (!replies[reply])
                noAnswer("the read of " + std::to_string(count) + " bytes at " + where);
            const std::vector<std::string> words = replyWords(*replies[reply]);
            if (const auto reason = refusalIn(words))
                throw LiveError("The emulator on " + game_->where() + " refused to read " + std::to_string(count) +
                                " bytes at " + where + " (" + *reason + ")");
            // The first two words are the command and the address, the rest are the bytes.
            if (words.size() - 2 != count)
                throw LiveError("The emulator on " + game_->where() + " gave " + std::to_string(words.size() - 2) +
                                " of the " + std::to_string(count) + " bytes asked for at " + where);
            for (std::size_t i = 2; i < words.size(); ++i) {
                unsigned value = 256;
                const std::string& word = words[i];
                const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
                // A byte is exactly two hexadecimal digits: "0F" passes, while "F", "0FF" and "0G"
                // are refused.
                if (error != std::errc() || end != word.data() + word.size() || word.size() != 2)
                    throw LiveError("The emulator on " + game_->where() + " answered the read at " + where +
                                    " with " + shownReply(*replies[reply]) + ", which holds no bytes");
                spanBytes.push_back(static_cast<Byte>(value));
            }
        }
    }
    return bytes;
}

std::vector<std::vector<Byte>> GameSession::read(const std::vector<RamSpan>& spans)
{
    std::vector<CommandRequest> requests = readRequests(spans);
    // Taken before checkGame sets checked_: with the status at the front, the reads' replies begin
    // at 1.
    const std::size_t first = checked_ ? 0 : 1;
    if (!checked_)
        requests.insert(requests.begin(), {"GET_STATUS", "GET_STATUS", std::nullopt});
    const auto replies = exchange_.run(requests);
    // The status is judged before the reads, so that a changed game is reported as such and none
    // of its bytes are returned.
    if (!checked_)
        checkGame(replies[0]);
    return readReplies(spans, replies, first);
}

GameSession::Written GameSession::writeThenRead(const std::vector<RamRun>& runs, const std::vector<RamSpan>& spans)
{
    // Unlike in read, the status is asked for and judged alone: writes sent beside it would reach
    // a changed game before the answer came.
    if (!checked_)
        checkGame(exchange_.run({{"GET_STATUS", "GET_STATUS", std::nullopt}})[0]);
    const bool map = game_->addressing_ == Addressing::MemoryMap;
    const std::string command = map ? "WRITE_CORE_MEMORY" : "WRITE_CORE_RAM";
    const std::size_t base = map ? game_->console_->workRamOnBus : 0;
    std::vector<CommandRequest> requests;
    std::vector<RamSpan> writes;
    for (const RamRun& run : runs) {
        // A run of 1,200 bytes goes out as 512, 512 and 176.
        for (std::size_t at = 0; at < run.bytes.size(); at += largestWrite) {
            // writes[i], requests[i] and replies[i] belong together, because the writes are queued
            // ahead of the reads.
            writes.push_back({run.first + at, std::min(largestWrite, run.bytes.size() - at)});
            const RamSpan& write = writes.back();
            std::string text = command + " " + hexAddress(base + write.first);
            for (std::size_t i = 0; i < write.count; ++i) {
                // Room for a blank, two digits and the closing null.
                char byte[4];
                std::snprintf(byte, sizeof byte, " %02X", run.bytes[at + i]);
                text += byte;
            }
            // RetroArch answers a write through the memory map only; a write is never sent twice,
            // the reads after it tell whether it took.
            requests.push_back({std::move(text), command, base + write.first, map, false});
        }
    }
    const std::vector<CommandRequest> reads = readRequests(spans);
    requests.insert(requests.end(), reads.begin(), reads.end());
    const std::vector<std::optional<std::string>> replies = exchange_.run(requests);

    Written written;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        // Silence is no refusal: WRITE_CORE_RAM gets no reply, and where one was lost the
        // read-back still tells what the game holds.
        if (!replies[i])
            continue;
        const std::vector<std::string> words = replyWords(*replies[i]);
        const std::string where = shownAddress(*game_->console_, writes[i].first);
        const std::string count = std::to_string(writes[i].count);
        // A write that took is answered with its command, its address and the number of bytes
        // written. A reply of another length or with another number is listed among the refusals
        // too.
        if (const auto reason = refusalIn(words))
            written.refusals.push_back(where + ": " + *reason);
        else if (words.size() != 3 || words[2] != count)
            written.refusals.push_back(where + ": wrote " + (words.size() == 3 ? words[2] : "?") + " of " + count +
                                       " bytes");
    }
    written.readBack = readReplies(spans, replies, writes.size());
    return written;
}

}  // namespace korvalla
