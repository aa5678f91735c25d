#include "core/live/command_exchange.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace korvalla {

namespace {

void dropLineEnd(std::string& reply)
{
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
        reply.pop_back();
}

}  // namespace

std::vector<std::string> replyWords(const std::string& reply)
{
    std::istringstream words(reply);
    std::vector<std::string> found;
    for (std::string word; words >> word;)
        found.push_back(std::move(word));
    return found;
}

std::string hexAddress(std::size_t value)
{
    // A 64-bit value needs 16 hex digits and the terminating zero, so 24 bytes are enough.
    char text[24];
    std::snprintf(text, sizeof text, "%zx", value);
    return text;
}

std::string shownReply(std::string reply)
{
    dropLineEnd(reply);
    if (reply.size() > 80)
        reply = reply.substr(0, 80) + "...";
    return "\"" + reply + "\"";
}

// "GET_STATUS PLAYING super_nes,snes_probe,crc32=2c6bf03b"; a game's name may hold commas and blanks.
std::optional<GameStatus> parseStatus(std::string reply)
{
    dropLineEnd(reply);
    constexpr std::string_view word = "GET_STATUS ";
    if (reply.rfind(word, 0) != 0)
        return std::nullopt;
    GameStatus status;
    const std::string rest = reply.substr(word.size());
    const std::size_t blank = rest.find(' ');
    // Without a blank, `blank` is npos and substr() takes the whole rest as the state; the other
    // fields then stay as they were constructed.
    status.state = rest.substr(0, blank);
    if (blank == std::string::npos)
        return status;
    status.identity = rest.substr(blank + 1);
    const std::size_t comma = status.identity.find(',');
    status.system = status.identity.substr(0, comma);
    if (comma != std::string::npos) {
        status.game = status.identity.substr(comma + 1);
        // Searching from the back cuts at the last checksum mark, so the same text earlier in a
        // game's name survives. "snes_probe,crc32=2c6bf03b" becomes "snes_probe", while `identity`
        // keeps the checksum.
        const std::size_t sum = status.game.rfind(",crc32=");
        if (sum != std::string::npos)
            status.game.resize(sum);
    }
    return status;
}

std::optional<std::string> refusalIn(const std::vector<std::string>& words)
{
    // A refusal has -1 as its third word, after the command and the address; the words from the
    // fourth on are joined again with single blanks as the reason.
    if (words.size() < 3 || words[2] != "-1")
        return std::nullopt;
    std::string reason;
    for (std::size_t i = 3; i < words.size(); ++i)
        reason += (reason.empty() ? "" : " ") + words[i];
    return reason.empty() ? "no reason given" : reason;
}

namespace {

bool isMemoryWord(const std::string& word)
{
    return word.rfind("READ_CORE_", 0) == 0 || word.rfind("WRITE_CORE_", 0) == 0 || word == "GET_STATUS";
}

bool matches(const CommandRequest& request, const std::vector<std::string>& words)
{
    // A request that names no reply command takes any reply with words in it, except those of the
    // memory and status commands, which belong to other requests.
    if (request.replyCommand.empty())
        return !words.empty() && !isMemoryWord(words.front());
    if (words.empty() || words.front() != request.replyCommand)
        return false;
    if (!request.replyAddress)
        return true;
    if (words.size() < 2)
        return false;
    char* end = nullptr;
    const unsigned long address = std::strtoul(words[1].c_str(), &end, 16);
    // The whole word has to be hexadecimal, and the numbers are compared rather than the text, so
    // "7E0000" and "007e0000" both match 0x7e0000.
    return *end == '\0' && address == *request.replyAddress;
}

}  // namespace

// Only the link's address is kept, so the link must outlive the exchange.
CommandExchange::CommandExchange(DatagramLink& link, std::chrono::milliseconds replyWait)
    : link_(&link), replyWait_(replyWait)
{
}

std::vector<std::optional<std::string>> CommandExchange::run(const std::vector<CommandRequest>& requests)
{
    dropWaiting();
    for (const CommandRequest& request : requests)
        link_->send(request.text);
    std::vector<std::optional<std::string>> replies(requests.size());
    collect(requests, replies, requests.size());
    std::vector<CommandRequest> missing;
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (requests[i].answered && requests[i].again && !replies[i]) {
            missing.push_back(requests[i]);
            places.push_back(i);
        }
    }
    if (missing.empty())
        return replies;
    for (const CommandRequest& request : missing)
        link_->send(request.text);
    std::vector<std::optional<std::string>> late(missing.size());
    collect(missing, late, requests.size() + missing.size());
    for (std::size_t i = 0; i < missing.size(); ++i) {
        // Sent twice: a reply that did not come yet may still come.
        owed_.insert(owed_.end(), late[i] ? 1 : 2, missing[i]);
        replies[places[i]] = std::move(late[i]);
    }
    return replies;
}

// The datagrams that came already are late replies of earlier requests.
void CommandExchange::dropWaiting()
{
    while (const std::optional<std::string> early = link_->receive(std::chrono::milliseconds(0)))
        settle(replyWords(*early));
}

// An emulator answers in the order it reads, so a reply that an earlier request sent twice still
// owes comes before the replies of later requests like it: the first that matches is that one,
// and holds what the game held then.
bool CommandExchange::settle(const std::vector<std::string>& words)
{
    const auto owed = std::find_if(owed_.begin(), owed_.end(),
                                   [&](const CommandRequest& request) { return matches(request, words); });
    if (owed == owed_.end())
        return false;
    owed_.erase(owed);
    return true;
}

// Each reply goes to the first request still waiting that it matches, so that requests of the same
// address get their replies in the order they were sent. Past the wait, the datagrams that came
// already are still taken, at most `sent` (one a request sent): a busy computer may run the
// program too late to see them in time, and they are no less answers.
void CommandExchange::collect(const std::vector<CommandRequest>& requests,
                              std::vector<std::optional<std::string>>& replies, std::size_t sent)
{
    std::size_t waiting = 0;
    for (const CommandRequest& request : requests)
        waiting += request.answered ? 1 : 0;
    const auto deadline = std::chrono::steady_clock::now() + replyWait_;
    while (waiting > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 && sent-- == 0)
            return;
        std::optional<std::string> reply = link_->receive(std::max(left, std::chrono::milliseconds(0)));
        if (!reply)
            return;
        const std::vector<std::string> words = replyWords(*reply);
        if (settle(words))
            continue;
        bool taken = false;
        for (std::size_t i = 0; i < requests.size() && !taken; ++i) {
            if (requests[i].answered && !replies[i] && matches(requests[i], words)) {
                replies[i] = std::move(*reply);
                --waiting;
                taken = true;
            }
        }
        if (!taken)
            unmatched_ = std::move(*reply);
    }
}

}  // namespace korvalla
