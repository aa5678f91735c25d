#include "core/live/running_game.h"

#include "core/live/retroarch_config.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace korvalla {

namespace {

// RetroArch reads a datagram of at most 2,048 characters and misreads a longer one; a byte of a
// write costs three.
constexpr std::size_t largestWrite = 512;
// A read's reply costs three characters a byte, well within a datagram.
constexpr std::size_t largestRead = 4096;

struct KnownSystem {
    std::string_view name;
    const Console* console;
};

// What RetroArch's status calls the core: its system, from the core's information file, or else
// the name the core gives itself.
constexpr KnownSystem knownSystems[] = {
    {"nes", &nesConsole},
    {"super_nes", &snesConsole},
    {"Nestopia", &nesConsole},
    {"FCEUmm", &nesConsole},
    {"QuickNES", &nesConsole},
    {"Mesen", &nesConsole},
    {"bsnes-mercury", &snesConsole},
    {"bsnes", &snesConsole},
    {"Snes9x", &snesConsole},
    {"Mesen-S", &snesConsole},
};

std::string hex(std::size_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%zx", value);
    return text;
}

std::string shownAddress(const Console& console, std::size_t index)
{
    char text[24];
    std::snprintf(text, sizeof text, console.workRamOnBus > 0xFFFF ? "$%06zX" : "$%04zX",
                  static_cast<std::size_t>(console.workRamOnBus) + index);
    return text;
}

std::string quotedReply(std::string reply)
{
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
        reply.pop_back();
    if (reply.size() > 80)
        reply = reply.substr(0, 80) + "...";
    return "\"" + reply + "\"";
}

struct Status {
    std::string state;  // PLAYING, PAUSED, CONTENTLESS
    std::string system;
    std::string game;
    std::string identity;  // all but the state
};

// "GET_STATUS PLAYING super_nes,snes_probe,crc32=2c6bf03b"; a game's name may hold commas and blanks.
std::optional<Status> parseStatus(std::string reply)
{
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
        reply.pop_back();
    constexpr std::string_view word = "GET_STATUS ";
    if (reply.rfind(word, 0) != 0)
        return std::nullopt;
    Status status;
    const std::string rest = reply.substr(word.size());
    const std::size_t blank = rest.find(' ');
    status.state = rest.substr(0, blank);
    if (blank == std::string::npos)
        return status;
    status.identity = rest.substr(blank + 1);
    const std::size_t comma = status.identity.find(',');
    status.system = status.identity.substr(0, comma);
    if (comma != std::string::npos) {
        status.game = status.identity.substr(comma + 1);
        const std::size_t sum = status.game.rfind(",crc32=");
        if (sum != std::string::npos)
            status.game.resize(sum);
    }
    return status;
}

std::string typedHost(const std::string& typed, std::optional<std::uint16_t>& port)
{
    std::string host = typed;
    host.erase(0, host.find_first_not_of(" \t"));
    host.erase(host.find_last_not_of(" \t") + 1);
    const std::size_t colon = host.rfind(':');
    // "[::1]:55355", "127.0.0.1:55355", "localhost"; a bare IPv6 address has colons of its own.
    const bool bracketed = !host.empty() && host.front() == '[';
    if (colon != std::string::npos && (bracketed ? host[colon - 1] == ']' : host.find(':') == colon)) {
        unsigned value = 0;
        const std::string digits = host.substr(colon + 1);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || end != digits.data() + digits.size() || value == 0 || value > 65535)
            throw LiveError("\"" + digits + "\" is no port (a number from 1 to 65535)");
        port = static_cast<std::uint16_t>(value);
        host.resize(colon);
    }
    if (bracketed && host.size() >= 2 && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty())
        throw LiveError("Type the address of the computer the emulator runs on (127.0.0.1 for this one)");
    return host;
}

std::string withPort(const std::string& host, std::uint16_t port)
{
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// The emulator's words for a refusal: what follows "-1" in "<command> <address> -1 <reason>".
std::optional<std::string> refusalIn(const std::vector<std::string>& words)
{
    if (words.size() < 3 || words[2] != "-1")
        return std::nullopt;
    std::string reason;
    for (std::size_t i = 3; i < words.size(); ++i)
        reason += (reason.empty() ? "" : " ") + words[i];
    return reason.empty() ? "no reason given" : reason;
}

}  // namespace

std::string RunningGame::where() const
{
    return withPort(host_, port_);
}

RunningGame RunningGame::find(const std::string& typed, const Console& console, const std::string& caption,
                              std::chrono::milliseconds wait)
{
    std::optional<std::uint16_t> typedPort;
    RunningGame game;
    game.host_ = typedHost(typed, typedPort);
    game.wait_ = wait;
    game.console_ = &console;
    std::vector<std::uint16_t> ports{typedPort.value_or(configuredRetroArchPort().value_or(retroArchPort))};
    if (!typedPort && ports.front() != fceuxScriptPort)
        ports.push_back(fceuxScriptPort);

    std::optional<Status> status;
    std::string emulator;
    for (const std::uint16_t port : ports) {
        const std::unique_ptr<DatagramLink> link = openDatagramLink(game.host_, port);
        CommandExchange exchange(*link, wait);
        const auto replies = exchange.run({{"GET_STATUS", "GET_STATUS", std::nullopt}}, true);
        if (!replies[0]) {
            if (const auto& other = exchange.unmatched())
                throw LiveError("The program on " + withPort(game.host_, port) + " answered " + quotedReply(*other) +
                                " to GET_STATUS, which is no emulator's answer. Nothing was read");
            continue;
        }
        status = parseStatus(*replies[0]);
        game.port_ = port;
        const auto version = exchange.run({{"VERSION", "", std::nullopt}}, true);
        const std::vector<std::string> words = version[0] ? replyWords(*version[0]) : std::vector<std::string>{};
        // RetroArch answers with its version alone; another program names itself first.
        if (words.empty())
            emulator = "RetroArch";
        else if (words.front().find_first_not_of("0123456789.") == std::string::npos)
            emulator = "RetroArch " + words.front();
        else
            emulator = version[0]->substr(0, version[0]->find_first_of("\r\n"));
        break;
    }
    if (!game.port_) {
        std::string places;
        for (const std::uint16_t port : ports)
            places += (places.empty() ? "" : " or ") + withPort(game.host_, port);
        throw LiveError("Nothing answered on " + places +
                        ": in RetroArch, turn on Settings > Network > Network Commands; in FCEUX, run the "
                        "script korvalla-live.lua (File > Lua > New Lua Script Window). Mednafen cannot be "
                        "reached while it runs");
    }
    if (!status || status->state.empty())
        throw LiveError(emulator + " on " + game.where() + " gave a status that the editor cannot read. Nothing was read");
    if (status->state == "CONTENTLESS" || status->system.empty())
        throw LiveError(emulator + " runs no game: start the game in it first");

    const auto known = std::find_if(std::begin(knownSystems), std::end(knownSystems),
                                    [&](const KnownSystem& system) { return system.name == status->system; });
    const std::string runs = emulator + " runs " + status->game + " with " + status->system;
    if (known == std::end(knownSystems))
        throw LiveError(runs + ", which is no NES or SNES core the editor knows; " + caption + " edits " +
                        std::string(console.name) + " games");
    if (known->console != &console)
        throw LiveError(runs + " (" + std::string(known->console->name) + "); " + caption + " edits " +
                        std::string(console.name) + " games");
    game.game_ = status->identity;
    game.description_ = emulator + ", " + status->system + ", " + status->game;

    // A core with a memory map answers at the console's own addresses; one without still shows its
    // work RAM to the work-RAM commands. Both ends of the work RAM must be there.
    const std::unique_ptr<DatagramLink> link = openDatagramLink(game.host_, game.port_);
    CommandExchange exchange(*link, wait);
    std::string refusal;
    for (const Addressing addressing : {Addressing::MemoryMap, Addressing::WorkRam}) {
        const bool map = addressing == Addressing::MemoryMap;
        const std::string command = map ? "READ_CORE_MEMORY" : "READ_CORE_RAM";
        const std::size_t base = map ? console.workRamOnBus : 0;
        const std::size_t last = base + console.workRamSize - 1;
        const auto replies = exchange.run({{command + " " + hex(base) + " 1", command, base},
                                           {command + " " + hex(last) + " 1", command, last}}, true);
        bool both = true;
        for (const auto& reply : replies) {
            const std::vector<std::string> words = reply ? replyWords(*reply) : std::vector<std::string>{};
            if (!reply)
                throw LiveError(emulator + " on " + game.where() + " did not answer " + command + ". Nothing was read");
            if (const auto reason = refusalIn(words)) {
                refusal += (refusal.empty() ? "" : "; ") + command + ": " + *reason;
                both = false;
                break;
            }
            if (words.size() != 3)
                both = false;
        }
        if (both) {
            game.addressing_ = addressing;
            return game;
        }
    }
    throw LiveError(emulator + "'s core for " + status->game + " lets no program read its work RAM (" + refusal +
                    "), so the running game cannot be edited; save a state in the emulator and load that instead");
}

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
    const std::optional<Status> status = parseStatus(*reply);
    if (!status || status->identity != game_->game_)
        throw LiveError("The emulator on " + game_->where() + " no longer runs the game it ran (" +
                        game_->description_ + "): connect to it again");
    checked_ = true;
}

void GameSession::noAnswer(const std::string& request) const
{
    std::string message = "The emulator on " + game_->where() + " did not answer " + request;
    if (const auto& other = exchange_.unmatched())
        message += " (it answered " + quotedReply(*other) + ", which is no answer to it)";
    throw LiveError(message);
}

std::vector<CommandRequest> GameSession::readRequests(const std::vector<RamSpan>& spans) const
{
    const bool map = game_->addressing_ == Addressing::MemoryMap;
    const std::string command = map ? "READ_CORE_MEMORY" : "READ_CORE_RAM";
    const std::size_t base = map ? game_->console_->workRamOnBus : 0;
    std::vector<CommandRequest> requests;
    for (const RamSpan& span : spans) {
        for (std::size_t at = 0; at < span.count; at += largestRead) {
            const std::size_t address = base + span.first + at;
            const std::size_t count = std::min(largestRead, span.count - at);
            requests.push_back({command + " " + hex(address) + " " + std::to_string(count), command, address});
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
        for (std::size_t at = 0; at < span.count; at += largestRead, ++reply) {
            const std::size_t count = std::min(largestRead, span.count - at);
            const std::string where = shownAddress(console, span.first + at);
            if (!replies[reply])
                noAnswer("the read of " + std::to_string(count) + " bytes at " + where);
            const std::vector<std::string> words = replyWords(*replies[reply]);
            if (const auto reason = refusalIn(words))
                throw LiveError("The emulator on " + game_->where() + " refused to read " + std::to_string(count) +
                                " bytes at " + where + " (" + *reason + ")");
            if (words.size() - 2 != count)
                throw LiveError("The emulator on " + game_->where() + " gave " + std::to_string(words.size() - 2) +
                                " of the " + std::to_string(count) + " bytes asked for at " + where);
            for (std::size_t i = 2; i < words.size(); ++i) {
                unsigned value = 256;
                const std::string& word = words[i];
                const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
                if (error != std::errc() || end != word.data() + word.size() || word.size() != 2)
                    throw LiveError("The emulator on " + game_->where() + " answered the read at " + where +
                                    " with " + quotedReply(*replies[reply]) + ", which holds no bytes");
                spanBytes.push_back(static_cast<Byte>(value));
            }
        }
    }
    return bytes;
}

std::vector<std::vector<Byte>> GameSession::read(const std::vector<RamSpan>& spans)
{
    std::vector<CommandRequest> requests = readRequests(spans);
    const std::size_t first = checked_ ? 0 : 1;
    if (!checked_)
        requests.insert(requests.begin(), {"GET_STATUS", "GET_STATUS", std::nullopt});
    const auto replies = exchange_.run(requests, true);
    if (!checked_)
        checkGame(replies[0]);
    return readReplies(spans, replies, first);
}

GameSession::Written GameSession::writeThenRead(const std::vector<RamRun>& runs, const std::vector<RamSpan>& spans)
{
    if (!checked_)
        checkGame(exchange_.run({{"GET_STATUS", "GET_STATUS", std::nullopt}}, true)[0]);
    const bool map = game_->addressing_ == Addressing::MemoryMap;
    const std::string command = map ? "WRITE_CORE_MEMORY" : "WRITE_CORE_RAM";
    const std::size_t base = map ? game_->console_->workRamOnBus : 0;
    std::vector<CommandRequest> requests;
    std::vector<std::size_t> counts;
    for (const RamRun& run : runs) {
        for (std::size_t at = 0; at < run.bytes.size(); at += largestWrite) {
            const std::size_t address = base + run.first + at;
            const std::size_t count = std::min(largestWrite, run.bytes.size() - at);
            std::string text = command + " " + hex(address);
            for (std::size_t i = 0; i < count; ++i) {
                char byte[4];
                std::snprintf(byte, sizeof byte, " %02X", run.bytes[at + i]);
                text += byte;
            }
            // RetroArch answers a write through the memory map only.
            requests.push_back({std::move(text), command, address, map});
            counts.push_back(count);
        }
    }
    const std::size_t writes = requests.size();
    const std::vector<CommandRequest> reads = readRequests(spans);
    requests.insert(requests.end(), reads.begin(), reads.end());
    // A write is never sent twice: its reads tell whether it took.
    std::vector<std::optional<std::string>> replies = exchange_.run(requests, false);
    std::vector<CommandRequest> missing;
    for (std::size_t i = writes; i < requests.size(); ++i)
        if (!replies[i])
            missing.push_back(requests[i]);
    if (!missing.empty()) {
        auto late = exchange_.run(missing, false);
        for (std::size_t i = writes, k = 0; i < requests.size(); ++i)
            if (!replies[i])
                replies[i] = std::move(late[k++]);
    }

    Written written;
    for (std::size_t i = 0; i < writes; ++i) {
        if (!replies[i])
            continue;
        const std::vector<std::string> words = replyWords(*replies[i]);
        const std::size_t address = std::strtoul(words[1].c_str(), nullptr, 16) - base;
        if (const auto reason = refusalIn(words))
            written.refusals.push_back(shownAddress(*game_->console_, address) + ": " + *reason);
        else if (words.size() != 3 || words[2] != std::to_string(counts[i]))
            written.refusals.push_back(shownAddress(*game_->console_, address) + ": wrote " +
                                       (words.size() == 3 ? words[2] : "?") + " of " + std::to_string(counts[i]) +
                                       " bytes");
    }
    written.readBack = readReplies(spans, replies, writes);
    return written;
}

}  // namespace korvalla
