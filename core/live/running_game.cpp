/*
 * Finds a running emulator from the address a player typed and makes sure that it runs a game the
 * given console's editor can reach. find asks GET_STATUS on one port after another until something
 * answers, then asks VERSION, looks the core up in knownSystems and lets wayIn try which read
 * command the core accepts. A step that rules the game out throws LiveError with words for the
 * player. The result keeps the host, the port and the game's identity but not the link, and
 * runsSameGame compares later statuses with that identity.
 */
#include "core/live/running_game.h"

#include "core/live/retroarch_config.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace korvalla {

namespace {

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

// Gives the host without blanks, brackets or port, and sets `port` only if one was typed.
// "[::1]:55355" gives "::1" and 55355, while "::1" stays whole.
std::string typedHost(const std::string& typed, std::optional<std::uint16_t>& port)
{
    std::string host = typed;
    host.erase(0, host.find_first_not_of(" \t"));
    host.erase(host.find_last_not_of(" \t") + 1);
    const std::size_t colon = host.rfind(':');
    // "[::1]:55355", "127.0.0.1:55355", "localhost"; a bare IPv6 address has colons of its own.
    const bool bracketed = !host.empty() && host.front() == '[';
    // A colon starts a port if it follows the closing bracket or, without brackets, if it is the
    // only one.
    if (colon != std::string::npos && (bracketed ? host[colon - 1] == ']' : host.find(':') == colon)) {
        unsigned value = 0;
        const std::string digits = host.substr(colon + 1);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // from_chars stops at the first character that is no digit, so `end` must be the end of
        // the text. Empty digits, as in "localhost:", fail as well.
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

// A host with colons of its own gets brackets, so that the port can be told from it: "::1" and
// 55355 give "[::1]:55355".
std::string withPort(const std::string& host, std::uint16_t port)
{
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// RetroArch answers VERSION with its version alone; another program names itself first.
std::string emulatorName(const std::optional<std::string>& versionReply)
{
    // A missing reply is no failure, since the name only goes into messages and the description.
    const std::vector<std::string> words = versionReply ? replyWords(*versionReply) : std::vector<std::string>{};
    if (words.empty())
        return "RetroArch";
    if (words.front().find_first_not_of("0123456789.") == std::string::npos)
        return "RetroArch " + words.front();
    return versionReply->substr(0, versionReply->find_first_of("\r\n"));
}

// A core with a memory map answers at the console's own addresses; one without still shows its
// work RAM to the work-RAM commands. Both ends of the work RAM must be there.
Addressing wayIn(CommandExchange& exchange, const Console& console, const std::string& emulator,
                 const std::string& core)
{
    std::string refusal;
    // The first way whose two probes both give a byte is taken. A refusal moves on to the next
    // way, but silence throws at once.
    for (const Addressing addressing : {Addressing::MemoryMap, Addressing::WorkRam}) {
        const bool map = addressing == Addressing::MemoryMap;
        const std::string command = map ? "READ_CORE_MEMORY" : "READ_CORE_RAM";
        const std::size_t base = map ? console.workRamOnBus : 0;
        // With workRamOnBus at 0x7E0000 and a size of 0x20000, the last byte is asked for at
        // 7fffff.
        const std::size_t last = base + console.workRamSize - 1;
        const auto replies = exchange.run({{command + " " + hexAddress(base) + " 1", command, base},
                                           {command + " " + hexAddress(last) + " 1", command, last}});
        bool both = true;
        for (const auto& reply : replies) {
            if (!reply)
                throw LiveError(emulator + " did not answer " + command + ". Nothing was read");
            const std::vector<std::string> words = replyWords(*reply);
            if (const auto reason = refusalIn(words)) {
                // Gathered from each way tried, for the message should neither work. Leaving the
                // loop at the first refusal keeps a way from being listed twice.
                refusal += (refusal.empty() ? "" : "; ") + command + ": " + *reason;
                both = false;
                break;
            }
            // Three words are the command, the address and the one byte asked for.
            both = both && words.size() == 3;
        }
        if (both)
            return addressing;
    }
    throw LiveError(core + " lets no program read its work RAM (" + refusal +
                    "), so the running game cannot be edited; save a state in the emulator and load that instead");
}

}  // namespace

// Shows a work-RAM index as a bus address, with six digits where the work RAM starts above 0xFFFF
// and four elsewhere. Index 0x10 becomes "$7E0010" with workRamOnBus at 0x7E0000, and "$0010" with
// it at 0.
std::string shownAddress(const Console& console, std::size_t index)
{
    char text[24];
    std::snprintf(text, sizeof text, console.workRamOnBus > 0xFFFF ? "$%06zX" : "$%04zX",
                  static_cast<std::size_t>(console.workRamOnBus) + index);
    return text;
}

std::string RunningGame::where() const
{
    return withPort(host_, port_);
}

// `console` is kept by its address, so it must outlive the result.
RunningGame RunningGame::find(const std::string& typed, const Console& console, const std::string& caption,
                              std::chrono::milliseconds wait)
{
    std::optional<std::uint16_t> typedPort;
    RunningGame game;
    game.host_ = typedHost(typed, typedPort);
    game.wait_ = wait;
    game.console_ = &console;
    // A typed port is the only one tried. Otherwise the configured port, or else retroArchPort,
    // comes first and fceuxScriptPort second, unless the two are the same.
    std::vector<std::uint16_t> ports{typedPort.value_or(configuredRetroArchPort().value_or(retroArchPort))};
    if (!typedPort && ports.front() != fceuxScriptPort)
        ports.push_back(fceuxScriptPort);

    std::unique_ptr<DatagramLink> link;
    std::optional<GameStatus> status;
    for (const std::uint16_t port : ports) {
        std::unique_ptr<DatagramLink> tried = openDatagramLink(game.host_, port);
        CommandExchange asking(*tried, wait);
        const auto replies = asking.run({{"GET_STATUS", "GET_STATUS", std::nullopt}});
        // An answer to GET_STATUS settles the port even where parseStatus cannot read it; that is
        // judged below, once the emulator's name is known for the message.
        if (replies[0]) {
            status = parseStatus(*replies[0]);
            game.port_ = port;
            link = std::move(tried);
            break;
        }
        // Something else listens on this port, so the search ends here with its words instead of
        // going on to the next port.
        if (const auto& other = asking.unmatched())
            throw LiveError("The program on " + withPort(game.host_, port) + " answered " + shownReply(*other) +
                            " to GET_STATUS, which is no emulator's answer. Nothing was read");
    }
    if (!link) {
        std::string places;
        for (const std::uint16_t port : ports)
            places += (places.empty() ? "" : " or ") + withPort(game.host_, port);
        throw LiveError("Nothing answered on " + places +
                        ": in RetroArch, turn on Settings > Network > Network Commands; in FCEUX, run the "
                        "script korvalla-live.lua (File > Lua > New Lua Script Window). Mednafen cannot be "
                        "reached while it runs");
    }
    // The link that answered is used further; the exchange that asked over it ended with the loop.
    CommandExchange exchange(*link, wait);
    const std::string emulator = emulatorName(exchange.run({{"VERSION", "", std::nullopt}})[0]);
    if (!status || status->state.empty())
        throw LiveError(emulator + " on " + game.where() + " gave a status that the editor cannot read. Nothing was read");
    if (status->state == "CONTENTLESS" || status->system.empty())
        throw LiveError(emulator + " runs no game: start the game in it first");

    // Names are compared whole and with their case.
    const auto known = std::find_if(std::begin(knownSystems), std::end(knownSystems),
                                    [&](const KnownSystem& system) { return system.name == status->system; });
    const std::string runs = emulator + " runs " + status->game + " with " + status->system;
    if (known == std::end(knownSystems))
        throw LiveError(runs + ", which is no NES or SNES core the editor knows; " + caption + " edits " +
                        std::string(console.name) + " games");
    // Consoles are told apart by address, so the caller must pass nesConsole or snesConsole
    // itself, not a copy.
    if (known->console != &console)
        throw LiveError(runs + " (" + std::string(known->console->name) + "); " + caption + " edits " +
                        std::string(console.name) + " games");
    // The identity leaves out the state, so a game that is paused later still counts as the same.
    game.game_ = status->identity;
    game.description_ = emulator + ", " + status->system + ", " + status->game;
    // Tried last, so that a core is asked for its memory only once it is known to run a game of
    // the right console.
    game.addressing_ = wayIn(exchange, console, emulator + " on " + game.where(), emulator + "'s core for " + status->game);
    return game;
}

// A status that cannot be read counts as another game.
bool RunningGame::runsSameGame(const std::string& statusReply) const
{
    const std::optional<GameStatus> status = parseStatus(statusReply);
    return status && status->identity == game_;
}

}  // namespace korvalla
