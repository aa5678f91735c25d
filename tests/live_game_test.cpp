// Editing a running game, against a fake emulator that answers as RetroArch 1.14 does and fails as
// UDP and emulators can: the bytes it ends with, the requests it gets, and what the player is told.
#include "core/live/live_store.h"
#include "core/live/retroarch_config.h"
#include "games/game_editors.h"
#include "tests/edit_everything.h"
#include "tests/fake_emulator.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>

namespace korvalla {
namespace {

using namespace std::chrono_literals;
using test::FakeEmulator;
using testing::Bytes;

constexpr auto shortWait = 100ms;
constexpr std::size_t goldAt = 0x104C - 0xC13;  // Super Korvalla 2's gold, in the work RAM

// The values follow the order of Setup's members. 0x800 is the 2 KiB of work RAM an NES has.
FakeEmulator::Setup nesSetup(bool memoryMap)
{
    return {"GET_STATUS PLAYING nes,nes_probe,crc32=fed4d045", "1.14.0", 0, 0x800, memoryMap};
}

// A window's state, connected as the Connect entry connects it.
struct Connected {
    EditorState state;

    Connected(const std::string& id, FakeEmulator& emulator, std::chrono::milliseconds wait = shortWait)
        : state(gameEditor(id))
    {
        const Outcome connected = state.useStore(connectToGame(emulator.address(), state.definition(), wait));
        EXPECT_EQ(connected.kind, Outcome::Kind::Done) << connected.message;
    }
};

// The work RAM a plain save state's save leaves, for the same edits.
Bytes savedToAFile(const std::string& id, const Bytes& ram, void (*edit)(EditorState&))
{
    const EditorDefinition& definition = gameEditor(id);
    const Console& console = *definition.console;
    testing::TempDir folder;
    const std::string path = folder.file("plain.state");
    // Parentheses matter: they make that many zero bytes, where braces would make a list of two.
    // The work RAM goes behind this filler, so a byte at offset n in the RAM lies at n +
    // workRamInPlainState in the file.
    Bytes file(console.workRamInPlainState, 0);
    file.insert(file.end(), ram.begin(), ram.end());
    testing::writeFile(path, file);
    EditorState state(definition);
    // Expectations, not assertions: an ASSERT returns without a value and cannot be used in a
    // function that returns bytes.
    EXPECT_EQ(state.load(path).kind, Outcome::Kind::Done);
    edit(state);
    EXPECT_EQ(state.save().kind, Outcome::Kind::Done);
    const Bytes saved = testing::readFile(path);
    // Drops the filler again, so the result lines up with emulator.ram() byte for byte.
    return Bytes(saved.begin() + static_cast<std::ptrdiff_t>(console.workRamInPlainState), saved.end());
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test. The
// word "WRITE" therefore counts both WRITE_CORE_MEMORY and WRITE_CORE_RAM.
std::size_t countStarting(const std::vector<std::string>& requests, const std::string& word)
{
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(),
                                                  [&](const std::string& r) { return r.rfind(word, 0) == 0; }));
}

// `asked` is the length of the request list at an earlier moment, so it must come from the same
// emulator and the list must only have grown since.
std::vector<std::string> requestsAfter(FakeEmulator& emulator, std::size_t asked)
{
    // One copy supplies both iterators below; two calls could give iterators into different lists.
    const std::vector<std::string> all = emulator.requests();
    return {all.begin() + static_cast<std::ptrdiff_t>(asked), all.end()};
}

// A hook made anew for each run of a test, so that one that answers once does so in every run.
using MakeHook = std::function<FakeEmulator::Hook()>;

// `text` with "<address>" standing for where the emulator listens.
std::string at(const FakeEmulator& emulator, std::string text)
{
    const std::string mark = "<address>";
    if (const std::size_t place = text.find(mark); place != std::string::npos)
        text.replace(place, mark.size(), emulator.address());
    return text;
}

// savedToAFile takes a pointer to a function of one argument, and armEverything has a second one,
// so this wrapper fixes it. The live window and the file get the same edit this way.
void editEverything(EditorState& state)
{
    testing::armEverything(state, true);
}

// One game and one way into its memory: `memoryMap` chooses between the CORE_MEMORY and the
// CORE_RAM commands, and `snes` chooses which fake emulator setup is used.
struct LiveCase {
    const char* id;
    bool snes;
    bool memoryMap;
};

class LiveSave : public ::testing::TestWithParam<LiveCase> {};

// Every game's every cheat, choice and field, through the memory map and through the work-RAM
// commands: the game ends with the bytes a save into a file gives, one write request per run. No
// step waits for a reply that does not come, such as one to a write through the work-RAM commands:
// each ends long before the wait for a reply would.
TEST_P(LiveSave, EndsWithTheBytesOfASaveToAFile)
{
    const LiveCase& c = GetParam();
    FakeEmulator emulator(c.snes ? FakeEmulator::Setup{.memoryMap = c.memoryMap} : nesSetup(c.memoryMap));
    const Bytes before = emulator.ram();
    constexpr auto longWait = 3s;
    Connected window(c.id, emulator, longWait);
    for (std::size_t i = 0; i < window.state.definition().fields.size(); ++i) {
        const Offset offset = window.state.definition().fields[i].offset - window.state.definition().console->workRamInPlainState;
        EXPECT_EQ(window.state.fieldText(i), std::to_string(before[offset]));
    }
    editEverything(window.state);
    const std::size_t asked = emulator.requests().size();

    const auto began = std::chrono::steady_clock::now();
    const Outcome saved = window.state.save();
    EXPECT_LT(std::chrono::steady_clock::now() - began, longWait / 2);

    ASSERT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
    EXPECT_EQ(emulator.ram(), savedToAFile(c.id, before, editEverything));
    const std::vector<std::string> requests = requestsAfter(emulator, asked);
    EXPECT_EQ(countStarting(requests, "GET_STATUS"), 1u);
    EXPECT_GE(countStarting(requests, c.memoryMap ? "WRITE_CORE_MEMORY" : "WRITE_CORE_RAM"), 1u);
    ASSERT_TRUE(window.state.canUndoSave());
    const auto undoBegan = std::chrono::steady_clock::now();
    const Outcome undone = window.state.undoSave();
    EXPECT_LT(std::chrono::steady_clock::now() - undoBegan, longWait / 2);
    ASSERT_EQ(undone.kind, Outcome::Kind::Done) << undone.message;
    EXPECT_EQ(emulator.ram(), before);
    EXPECT_FALSE(window.state.canUndoSave());
}

// Each console is met with and without the memory map. The last argument names the tests by game
// id, so an id may appear only once here and must hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Games, LiveSave,
                         ::testing::Values(LiveCase{"Nes1", false, false}, LiveCase{"Nes2", false, true},
                                           LiveCase{"Nes3", false, false}, LiveCase{"Nes4", false, true},
                                           LiveCase{"Snes1", true, true}, LiveCase{"Snes2", true, false}),
                         [](const auto& info) { return std::string(info.param.id); });

// Super Korvalla 2 with everything armed writes six runs: one request each, and one read of each
// stretch before and after.
TEST(LiveRequests, ASaveSendsOneWritePerRunAndReadsEachStretchOnceBackAfter)
{
    FakeEmulator emulator;
    Connected window("Snes2", emulator);
    testing::armEverything(window.state);
    // Connecting has already sent its own status and read requests, which must not enter the
    // counts.
    const std::size_t asked = emulator.requests().size();
    ASSERT_EQ(window.state.save().kind, Outcome::Kind::Done);
    const std::vector<std::string> requests = requestsAfter(emulator, asked);
    EXPECT_EQ(countStarting(requests, "WRITE_CORE_MEMORY"), 6u);
    EXPECT_EQ(countStarting(requests, "READ_CORE_MEMORY"), 4u);  // two stretches, before and after
    EXPECT_EQ(countStarting(requests, "GET_STATUS"), 1u);
    // 1 status + 2 reads + 6 writes + 2 reads = 11. The total shows that no request was repeated
    // and no other command was sent.
    EXPECT_EQ(requests.size(), 11u);
}

// A game the editor must not connect to: `id` is the editor that asks, `setup` what the emulator
// runs.
struct Refusal {
    const char* name;
    const char* id;
    FakeEmulator::Setup setup;
    const char* message;  // the start of what the player is told
};

class LiveRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(LiveRefusal, ConnectingSaysWhyAndReadsNothing)
{
    const Refusal& c = GetParam();
    FakeEmulator emulator(c.setup);
    const EditorDefinition& definition = gameEditor(c.id);
    try {
        RunningGame::find(emulator.address(), *definition.console, definition.caption, shortWait);
        FAIL() << "connected";
    } catch (const LiveError& error) {
        const std::string message = at(emulator, c.message);
        EXPECT_EQ(std::string(error.what()).substr(0, message.size()), message) << error.what();
    }
    for (const std::string& request : emulator.requests())
        EXPECT_EQ(request.find("WRITE"), std::string::npos) << request;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveRefusal,
    ::testing::Values(
        Refusal{"OtherConsole", "Snes2", nesSetup(false),
                "RetroArch 1.14.0 runs nes_probe with nes (NES); Super Korvalla 2 edits SNES games"},
        Refusal{"OtherConsoleForNes", "Nes1", {},
                "RetroArch 1.14.0 runs snes_probe with super_nes (SNES); Korvalla 1 edits NES games"},
        Refusal{"NoGame", "Snes2", {.status = "GET_STATUS CONTENTLESS"}, "RetroArch 1.14.0 runs no game"},
        Refusal{"UnknownCore", "Snes2", {.status = "GET_STATUS PLAYING game_boy,tetris,crc32=1"},
                "RetroArch 1.14.0 runs tetris with game_boy, which is no NES or SNES core the editor knows"},
        Refusal{"NoWayIn", "Nes1", {.status = "GET_STATUS PLAYING nes,nes_probe,crc32=1", .ramSize = 0, .memoryMap = false},
                "RetroArch 1.14.0's core for nes_probe lets no program read its work RAM"},
        Refusal{"UnreadableStatus", "Snes2", {.status = "GET_STATUS"},
                "RetroArch 1.14.0 on <address> gave a status that the editor cannot read. Nothing was read"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LiveRefusal, NothingAnsweringNamesThePlaceAndTheSettingToTurnOn)
{
    // An address where no emulator answers, so the search ends without a reply.
    const std::string address = FakeEmulator::addressOfNone();
    const EditorDefinition& definition = gameEditor("Snes2");
    try {
        RunningGame::find(address, *definition.console, definition.caption, shortWait);
        FAIL() << "connected";
    } catch (const LiveError& error) {
        // The message must repeat the address that was asked, then name the setting, so the player
        // can check both.
        EXPECT_EQ(std::string(error.what()).rfind("Nothing answered on " + address +
                                                  ": in RetroArch, turn on Settings > Network > Network Commands", 0), 0u)
            << error.what();
    }
}

TEST(LiveRefusal, AProgramThatAnswersSomethingElseIsNoEmulator)
{
    FakeEmulator emulator;
    // The hook returns an answer for every request, so the fake emulator's own replies are never
    // sent.
    emulator.setHook([](const std::string&, const std::string&) {
        return FakeEmulator::Answer{true, {{0ms, "HELLO 1\n"}}};
    });
    const EditorDefinition& definition = gameEditor("Snes2");
    try {
        RunningGame::find(emulator.address(), *definition.console, definition.caption, shortWait);
        FAIL() << "connected";
    } catch (const LiveError& error) {
        // Compared whole, unlike the cases above. The reply ends in a line feed, which must not
        // show up inside the quotes.
        EXPECT_EQ(std::string(error.what()),
                  "The program on " + emulator.address() +
                      " answered \"HELLO 1\" to GET_STATUS, which is no emulator's answer. Nothing was read");
    }
}

FakeEmulator::Setup withStatus(FakeEmulator::Setup setup, const char* status)
{
    setup.status = status;
    return setup;
}

struct Connection {
    const char* name;
    const char* id;
    FakeEmulator::Setup setup;
    MakeHook hook;  // none where the emulator answers as usual
    const char* description;  // what the window's title and messages call the game
};

class LiveConnect : public ::testing::TestWithParam<Connection> {};

TEST_P(LiveConnect, NamesTheEmulatorItsCoreAndTheGameAndShowsWhatTheGameHolds)
{
    const Connection& c = GetParam();
    FakeEmulator emulator(c.setup);
    if (c.hook)
        emulator.setHook(c.hook());
    const Bytes ram = emulator.ram();
    const EditorDefinition& definition = gameEditor(c.id);
    const RunningGame game = RunningGame::find(emulator.address(), *definition.console, definition.caption, 200ms);
    EXPECT_EQ(game.description(), c.description);
    EditorState state(definition);
    const Outcome read = state.useStore(std::make_unique<LiveStore>(game));
    ASSERT_EQ(read.kind, Outcome::Kind::Done) << read.message;
    for (std::size_t i = 0; i < definition.fields.size(); ++i)
        EXPECT_EQ(state.fieldText(i), std::to_string(ram[*definition.console->workRamIndex(definition.fields[i].offset)]));
}

// RetroArch asked for its status again, because its first reply was late, brings that reply while
// the version is asked for: it is no version.
MakeHook lateStatus()
{
    return [] {
        auto statuses = std::make_shared<std::size_t>(0);
        return [=](const std::string& request, const std::string& usual) -> std::optional<FakeEmulator::Answer> {
            if (request == "VERSION")
                return FakeEmulator::Answer{true, {{150ms, usual}}};
            if (request == "GET_STATUS" && (*statuses)++ == 0)
                return FakeEmulator::Answer{true, {{300ms, usual}}};
            return std::nullopt;
        };
    };
}

MakeHook noVersion()
{
    return [] {
        return [](const std::string& request, const std::string&) -> std::optional<FakeEmulator::Answer> {
            if (request == "VERSION")
                return FakeEmulator::Answer{};
            return std::nullopt;
        };
    };
}

// What RetroArch's status calls each core the editor knows: its system, or else its own name.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveConnect,
    ::testing::Values(
        Connection{"nes", "Nes1", withStatus(nesSetup(true), "GET_STATUS PLAYING nes,nes_probe,crc32=1"), {},
                   "RetroArch 1.14.0, nes, nes_probe"},
        Connection{"Nestopia", "Nes2", withStatus(nesSetup(false), "GET_STATUS PLAYING Nestopia,nes_probe,crc32=1"), {},
                   "RetroArch 1.14.0, Nestopia, nes_probe"},
        Connection{"FCEUmm", "Nes3", withStatus(nesSetup(true), "GET_STATUS PLAYING FCEUmm,nes_probe,crc32=1"), {},
                   "RetroArch 1.14.0, FCEUmm, nes_probe"},
        Connection{"QuickNES", "Nes4", withStatus(nesSetup(false), "GET_STATUS PLAYING QuickNES,nes_probe,crc32=1"), {},
                   "RetroArch 1.14.0, QuickNES, nes_probe"},
        Connection{"Mesen", "Nes1", withStatus(nesSetup(true), "GET_STATUS PLAYING Mesen,nes_probe,crc32=1"), {},
                   "RetroArch 1.14.0, Mesen, nes_probe"},
        Connection{"super_nes", "Snes2", {}, {}, "RetroArch 1.14.0, super_nes, snes_probe"},
        Connection{"bsnes_mercury", "Snes1", {.status = "GET_STATUS PLAYING bsnes-mercury,snes_probe,crc32=1"}, {},
                   "RetroArch 1.14.0, bsnes-mercury, snes_probe"},
        Connection{"bsnes", "Snes2", {.status = "GET_STATUS PLAYING bsnes,snes_probe,crc32=1"}, {},
                   "RetroArch 1.14.0, bsnes, snes_probe"},
        Connection{"Snes9x", "Snes1", {.status = "GET_STATUS PLAYING Snes9x,snes_probe,crc32=1", .memoryMap = false}, {},
                   "RetroArch 1.14.0, Snes9x, snes_probe"},
        Connection{"MesenS", "Snes2", {.status = "GET_STATUS PLAYING Mesen-S,snes_probe,crc32=1"}, {},
                   "RetroArch 1.14.0, Mesen-S, snes_probe"},
        Connection{"GameNameWithCommas", "Snes2",
                   {.status = "GET_STATUS PLAYING super_nes,Korvalla, Episode 2, (E),crc32=2c6bf03b"}, {},
                   "RetroArch 1.14.0, super_nes, Korvalla, Episode 2, (E)"},
        Connection{"LinesEndingInCarriageReturns", "Nes1",
                   {.status = "GET_STATUS PLAYING nes,nes_probe.nes\r", .version = "FCEUX\r", .busBase = 0, .ramSize = 0x800},
                   {}, "FCEUX, nes, nes_probe.nes"},
        Connection{"FceuxScript", "Nes1",
                   {.status = "GET_STATUS PLAYING nes,nes_probe.nes", .version = "FCEUX", .busBase = 0, .ramSize = 0x800},
                   {}, "FCEUX, nes, nes_probe.nes"},
        Connection{"NoVersion", "Snes2", {}, noVersion(), "RetroArch, super_nes, snes_probe"},
        Connection{"LateStatus", "Snes2", {}, lateStatus(), "RetroArch 1.14.0, super_nes, snes_probe"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TypedAddress {
    const char* name;
    const char* typed;  // "<address>" stands for the fake emulator's
    const char* refusal;  // what the player is told; none where it connects
};

class LiveTypedAddress : public ::testing::TestWithParam<TypedAddress> {};

TEST_P(LiveTypedAddress, ConnectsToTheAddressOrSaysWhatIsWrongWithIt)
{
    const TypedAddress& c = GetParam();
    FakeEmulator emulator;
    const EditorDefinition& definition = gameEditor("Snes2");
    try {
        const RunningGame game = RunningGame::find(at(emulator, c.typed), *definition.console, definition.caption, shortWait);
        EXPECT_EQ(c.refusal, std::string()) << "connected";
        EXPECT_EQ(game.where(), emulator.address());
    } catch (const LiveError& error) {
        EXPECT_EQ(std::string(error.what()), c.refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveTypedAddress,
    ::testing::Values(TypedAddress{"Plain", "<address>", ""}, TypedAddress{"BlanksAround", " \t<address> ", ""},
                      TypedAddress{"PortZero", "127.0.0.1:0", "\"0\" is no port (a number from 1 to 65535)"},
                      TypedAddress{"NoPortAfterTheColon", "127.0.0.1:", "\"\" is no port (a number from 1 to 65535)"},
                      TypedAddress{"PortOfLetters", "127.0.0.1:port", "\"port\" is no port (a number from 1 to 65535)"},
                      TypedAddress{"Blanks", "  ", "Type the address of the computer the emulator runs on (127.0.0.1 for this one)"}),
    [](const auto& info) { return std::string(info.param.name); });

// What follows the colon must be a number, and an address of blanks alone is refused too. No fake
// emulator is needed, as both must end in a LiveError.
TEST(LiveRefusal, ATypedPortMustBeANumber)
{
    const EditorDefinition& definition = gameEditor("Snes2");
    EXPECT_THROW(RunningGame::find("127.0.0.1:port", *definition.console, definition.caption, shortWait), LiveError);
    EXPECT_THROW(RunningGame::find("  ", *definition.console, definition.caption, shortWait), LiveError);
}

// One configuration text and the port it must give; nullopt stands for a text without a usable
// port.
struct ConfigurationCase {
    const char* text;
    std::optional<std::uint16_t> port;
};

class RetroArchConfiguration : public ::testing::TestWithParam<ConfigurationCase> {};

TEST_P(RetroArchConfiguration, GivesThePortOfItsNetworkCommands)
{
    std::istringstream text(GetParam().text);
    EXPECT_EQ(portInConfiguration(text), GetParam().port) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Lines, RetroArchConfiguration,
                         ::testing::Values(ConfigurationCase{"network_cmd_enable = \"true\"\nnetwork_cmd_port = \"55400\"\n", 55400},
                                           ConfigurationCase{"network_cmd_port=55401", 55401},
                                           ConfigurationCase{"  network_cmd_port  =  \"55402\"\r\n", 55402},
                                           ConfigurationCase{"network_cmd_enable = \"true\"\n", std::nullopt},
                                           ConfigurationCase{"network_cmd_port = \"0\"", std::nullopt},
                                           ConfigurationCase{"network_cmd_port = \"70000\"", std::nullopt},
                                           ConfigurationCase{"network_cmd_port = \"65535\"", 65535},
                                           ConfigurationCase{"# network_cmd_port = \"55400\"\nnetwork_cmd_port = \"55401\"\n", 55401},
                                           ConfigurationCase{"network_cmd_port = \"\"", std::nullopt},
                                           ConfigurationCase{"netplay_ip_port = \"55435\"", std::nullopt}));

// Also where the configuration's folder has a name outside ASCII and the system's code page, as
// a player's user name may be.
TEST(LiveGame, WithoutATypedPortThePortOfThePlayersRetroArchConfigurationIsAsked)
{
    for (const std::string name : {"config", "Jos\xC3\xA9 \xE7\x8A\xB6\xE6\x85\x8B"}) {
        SCOPED_TRACE(name);
        FakeEmulator emulator;
        const std::string port = emulator.address().substr(emulator.address().rfind(':') + 1);
        testing::TempDir folder;
        const std::string configuration = testing::retroArchConfigurationIn(folder.file(name));
        const std::string line = "network_cmd_port = \"" + port + "\"\n";
        testing::writeFile(configuration, testing::Bytes(line.begin(), line.end()));
        const EditorDefinition& definition = gameEditor("Snes2");
        const RunningGame game = RunningGame::find("127.0.0.1", *definition.console, definition.caption, shortWait);
        EXPECT_EQ(game.where(), emulator.address());
    }
}

// A link through which the program takes each datagram `late`, as a computer too busy to run it
// on time would.
class LateLink final : public DatagramLink {
public:
    LateLink(std::unique_ptr<DatagramLink> link, std::chrono::milliseconds late) : link_(std::move(link)), late_(late) {}
    void send(std::string_view datagram) override { link_->send(datagram); }
    std::optional<std::string> receive(std::chrono::milliseconds wait) override
    {
        std::optional<std::string> datagram = link_->receive(wait);
        if (datagram)
            std::this_thread::sleep_for(late_);
        return datagram;
    }

private:
    std::unique_ptr<DatagramLink> link_;
    std::chrono::milliseconds late_;
};

// Replies that came within the wait are answers, though the program takes them after it: none is
// asked for again, and none is missing.
TEST(LiveGame, RepliesThatCameInTimeAreTakenByAProgramRunLate)
{
    FakeEmulator emulator;
    const std::string port = emulator.address().substr(emulator.address().rfind(':') + 1);
    LateLink link(openDatagramLink("127.0.0.1", static_cast<std::uint16_t>(std::stoi(port))), shortWait + 50ms);
    CommandExchange exchange(link, shortWait);
    std::vector<CommandRequest> reads;
    for (const std::size_t address : {0x7E0439, 0x7E044C, 0x7E011E})
        reads.push_back({"READ_CORE_MEMORY " + hexAddress(address) + " 1", "READ_CORE_MEMORY", address});
    const std::vector<std::optional<std::string>> replies = exchange.run(reads);
    for (std::size_t i = 0; i < reads.size(); ++i)
        EXPECT_TRUE(replies[i].has_value()) << reads[i].text;
    EXPECT_EQ(countStarting(emulator.requests(), "READ_CORE_MEMORY"), reads.size());
}

// The faults of UDP and of emulators, each met during a save of the gold.
struct Fault {
    const char* name;
    MakeHook hook;
    bool saved;
    const char* message;  // the start of the failure's message
};

bool isWrite(const std::string& request) { return request.rfind("WRITE_CORE_MEMORY", 0) == 0; }

class LiveFault : public ::testing::TestWithParam<Fault> {};

// A save that is done is undone to the bytes the game held; no write is ever sent twice, since the
// game may have changed its byte between the two. However the emulator answers, the save ends
// soon after its waits: the player's window waits for it.
TEST_P(LiveFault, ASaveIsDoneOnlyWhenTheGameHoldsItsBytes)
{
    const Fault& c = GetParam();
    FakeEmulator emulator;
    const Byte held = emulator.ram()[goldAt];
    Connected window("Snes2", emulator);
    window.state.setFieldText(0, "99");
    emulator.setHook(c.hook());
    const auto began = std::chrono::steady_clock::now();
    const Outcome saved = window.state.save();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1s);
    const Byte gold = emulator.ram()[goldAt];
    std::vector<std::string> writes;
    for (const std::string& request : emulator.requests())
        if (isWrite(request))
            writes.push_back(request);
    std::sort(writes.begin(), writes.end());
    EXPECT_EQ(std::adjacent_find(writes.begin(), writes.end()), writes.end()) << "a write was sent twice";
    if (c.saved) {
        EXPECT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
        EXPECT_EQ(gold, 99);
        const Outcome undone = window.state.undoSave();
        EXPECT_EQ(undone.kind, Outcome::Kind::Done) << undone.message;
        EXPECT_EQ(emulator.ram()[goldAt], held);
    } else {
        EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
        EXPECT_EQ(saved.message.rfind(at(emulator, c.message), 0), 0u) << saved.message;
        EXPECT_NE(gold, 99);
    }
}

// Answers the first request that `matches` as `answer` does, and every other as usual.
MakeHook once(bool (*matches)(const std::string&), std::function<FakeEmulator::Answer(const std::string&)> answer)
{
    return [=] {
        auto done = std::make_shared<bool>(false);
        return [=](const std::string& request, const std::string& usual) -> std::optional<FakeEmulator::Answer> {
            if (*done || !matches(request))
                return std::nullopt;
            *done = true;
            return answer(usual);
        };
    };
}

bool isRead(const std::string& request) { return request.rfind("READ_CORE_MEMORY", 0) == 0; }

// The read before the write is answered after the program's wait, and the read sent again for it
// later still: that second reply, of the bytes before the write, comes once the program has gone
// on to write, before the reply to its read-back.
MakeHook answeredLateAndAskedAgain()
{
    return [] {
        auto reads = std::make_shared<int>(0);
        return [=](const std::string& request, const std::string& usual) -> std::optional<FakeEmulator::Answer> {
            if (!isRead(request))
                return std::nullopt;
            switch (++*reads) {
            case 1:
                return FakeEmulator::Answer{true, {{shortWait + 30ms, usual}}};
            case 2:
                return FakeEmulator::Answer{true, {{60ms, usual}}};
            case 3:
                return FakeEmulator::Answer{true, {{70ms, usual}}};
            default:
                return std::nullopt;
            }
        };
    };
}

// The reply to the read before the save comes again, late, while the write's reply is on its way:
// it is no reply to the read after the write, which came already.
MakeHook earlierReplyAgain()
{
    return [] {
        auto reads = std::make_shared<std::size_t>(0);
        return [=](const std::string& request, const std::string& usual) -> std::optional<FakeEmulator::Answer> {
            if (isWrite(request))
                return FakeEmulator::Answer{true, {{60ms, usual}}};
            if (!isRead(request) || (*reads)++ > 0)
                return std::nullopt;
            return FakeEmulator::Answer{true, {{0ms, usual}, {20ms, usual}}};
        };
    };
}

// Replies to another read, one every 10 ms for longer than the save may take, and never the reply.
FakeEmulator::Answer otherRepliesWithoutEnd(const std::string&)
{
    FakeEmulator::Answer answer{true, {}};
    for (int i = 1; i <= 150; ++i)
        answer.replies.emplace_back(std::chrono::milliseconds(10 * i), "READ_CORE_MEMORY 7e0000 63\n");
    return answer;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveFault,
    ::testing::Values(
        Fault{"LostReply", once(isRead, [](const std::string&) { return FakeEmulator::Answer{}; }), true, ""},
        Fault{"LateReply",
              once(isRead, [](const std::string& usual) { return FakeEmulator::Answer{true, {{250ms, usual}}}; }), true,
              ""},
        Fault{"LateReplyAskedForAgain", answeredLateAndAskedAgain(), true, ""},
        Fault{"ReplyToAnotherRequest",
              once(isRead,
                   [](const std::string& usual) {
                       return FakeEmulator::Answer{true, {{0ms, "READ_CORE_MEMORY 7e0000 63\n"}, {0ms, usual}}};
                   }),
              true, ""},
        Fault{"EarlierReplyAgain", earlierReplyAgain(), true, ""},
        Fault{"ShortRead",
              once(isRead,
                   [](const std::string&) { return FakeEmulator::Answer{true, {{0ms, "READ_CORE_MEMORY 7e0439\n"}}}; }),
              false, "The emulator on <address> gave 0 of the 1 bytes asked for at $7E0439. Nothing was written."},
        Fault{"ReadOfNoBytes",
              once(isRead,
                   [](const std::string&) { return FakeEmulator::Answer{true, {{0ms, "READ_CORE_MEMORY 7e0439 zz\n"}}}; }),
              false,
              "The emulator on <address> answered the read at $7E0439 with \"READ_CORE_MEMORY 7e0439 zz\", which holds no "
              "bytes. Nothing was written."},
        Fault{"RefusedRead",
              once(isRead,
                   [](const std::string&) {
                       return FakeEmulator::Answer{true, {{0ms, "READ_CORE_MEMORY 7e0439 -1 no descriptor for address\n"}}};
                   }),
              false,
              "The emulator on <address> refused to read 1 bytes at $7E0439 (no descriptor for address). Nothing was "
              "written."},
        Fault{"OtherRepliesWithoutEnd",
              [] { return [](const std::string& request, const std::string& usual) -> std::optional<FakeEmulator::Answer> {
                  if (!isRead(request))
                      return std::nullopt;
                  return otherRepliesWithoutEnd(usual);
              }; },
              false,
              "The emulator on <address> did not answer the read of 1 bytes at $7E0439 (it answered \"READ_CORE_MEMORY "
              "7e0000 63\", which is no answer to it). Nothing was written."},
        Fault{"LostWriteReply", once(isWrite, [](const std::string&) { return FakeEmulator::Answer{}; }), true, ""},
        Fault{"RefusedWrite",
              once(isWrite,
                   [](const std::string&) {
                       return FakeEmulator::Answer{false, {{0ms, "WRITE_CORE_MEMORY 7e0439 -1 descriptor data is readonly\n"}}};
                   }),
              false,
              "The running game (RetroArch 1.14.0, super_nes, snes_probe) did not take 1 of the 1 bytes the save wrote "
              "($7E0439 holds 143, not 99); the emulator refused the writes at $7E0439: descriptor data is readonly. "
              "Nothing was written."},
        Fault{"WriteOfNoBytes",
              once(isWrite,
                   [](const std::string&) { return FakeEmulator::Answer{false, {{0ms, "WRITE_CORE_MEMORY 7e0439 0\n"}}}; }),
              false,
              "The running game (RetroArch 1.14.0, super_nes, snes_probe) did not take 1 of the 1 bytes the save wrote "
              "($7E0439 holds 143, not 99); the emulator refused the writes at $7E0439: wrote 0 of 1 bytes. Nothing was "
              "written."},
        Fault{"WriteThatDidNotTake",
              once(isWrite, [](const std::string& usual) { return FakeEmulator::Answer{false, {{0ms, usual}}}; }), false,
              "The running game (RetroArch 1.14.0, super_nes, snes_probe) did not take 1 of the 1 bytes"},
        Fault{"NoAnswerAtAll",
              [] { return [](const std::string&, const std::string&) { return std::optional(FakeEmulator::Answer{}); }; },
              false, "The emulator on <address> did not answer GET_STATUS. Nothing was written."}),
    [](const auto& info) { return std::string(info.param.name); });

struct OtherGame {
    const char* name;
    const char* status;  // what the emulator answers GET_STATUS with after the connect
};

class LiveOtherGame : public ::testing::TestWithParam<OtherGame> {};

TEST_P(LiveOtherGame, AnotherGameStartedSinceIsNotWrittenInto)
{
    FakeEmulator emulator;
    Connected window("Snes2", emulator);
    window.state.setFieldText(0, "99");
    emulator.setStatus(GetParam().status);
    const Outcome saved = window.state.save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message, "The emulator on " + emulator.address() +
                                 " no longer runs the game it ran (RetroArch 1.14.0, super_nes, snes_probe): connect "
                                 "to it again. Nothing was written.");
    EXPECT_EQ(countStarting(emulator.requests(), "WRITE"), 0u);
}

// Another ROM of the same name is another game: its checksum tells it apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveOtherGame,
    ::testing::Values(OtherGame{"AnotherName", "GET_STATUS PLAYING super_nes,another,crc32=12345678"},
                      OtherGame{"SameNameAnotherChecksum", "GET_STATUS PLAYING super_nes,snes_probe,crc32=12345678"}),
    [](const auto& info) { return std::string(info.param.name); });

// RetroArch's status says PAUSED while the player has paused the game: it is the same game.
TEST(LiveGame, AGamePausedSinceIsWrittenInto)
{
    FakeEmulator emulator;
    Connected window("Snes2", emulator);
    window.state.setFieldText(0, "99");
    emulator.setStatus("GET_STATUS PAUSED super_nes,snes_probe,crc32=2c6bf03b");
    const Outcome saved = window.state.save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
    EXPECT_EQ(emulator.ram()[goldAt], 99);
}

TEST(LiveGame, AFieldThatIsNoByteWritesNothing)
{
    FakeEmulator emulator;
    Connected window("Snes2", emulator);
    // Arms a valid change beside the bad field, which shows that one bad field stops the whole
    // save and not just its own byte.
    window.state.toggle(0);
    // One more than the 255 a byte can hold.
    window.state.setFieldText(0, "256");
    EXPECT_EQ(window.state.save().kind, Outcome::Kind::Failed);
    EXPECT_EQ(countStarting(emulator.requests(), "WRITE"), 0u);
}

TEST(LiveGame, UndoIsRefusedOnceTheGameChangedTheBytes)
{
    FakeEmulator emulator;
    Connected window("Snes2", emulator);
    window.state.setFieldText(0, "99");
    ASSERT_EQ(window.state.save().kind, Outcome::Kind::Done);
    // The save left 99 here, so 98 is what the game would hold after spending one. Undo compares
    // the bytes with those the save wrote and must keep off once they differ.
    emulator.setRam(0x104C - 0xC13, {98});
    const Outcome undone = window.state.undoSave();
    EXPECT_EQ(undone.kind, Outcome::Kind::Failed);
    EXPECT_EQ(undone.message, "Could not undo the save into RetroArch 1.14.0, super_nes, snes_probe: the game has "
                              "changed those bytes since (it went on). Nothing was written.");
    EXPECT_EQ(emulator.ram()[0x104C - 0xC13], 98);
    // A refused undo is dropped as well, so it cannot be tried again later.
    EXPECT_FALSE(window.state.canUndoSave());
}

// The link fails after the undo's first write, and the others are lost: tried again, the undo puts
// back the rest, though the game no longer holds all that the save wrote.
TEST(LiveGame, AnUndoThatTookInPartPutsBackTheRestWhenTriedAgain)
{
    FakeEmulator emulator;
    const Bytes before = emulator.ram();
    Connected window("Snes2", emulator);
    window.state.setFieldText(0, "99");
    window.state.toggle(6);  // 13 Hearts: two bytes apart from each other and the gold, three writes
    ASSERT_EQ(window.state.save().kind, Outcome::Kind::Done);
    auto writes = std::make_shared<std::size_t>(0);
    emulator.setHook([writes](const std::string& request, const std::string&) -> std::optional<FakeEmulator::Answer> {
        if (!isWrite(request) || (*writes)++ == 0)
            return std::nullopt;
        return FakeEmulator::Answer{false, {}};
    });
    const Outcome partly = window.state.undoSave();
    EXPECT_EQ(partly.kind, Outcome::Kind::Failed);
    EXPECT_EQ(partly.message.rfind("The running game (RetroArch 1.14.0, super_nes, snes_probe) did not take 2 of "
                                   "the 3 bytes the undo wrote",
                                   0),
              0u)
        << partly.message;
    ASSERT_TRUE(window.state.canUndoSave());

    emulator.setHook(nullptr);
    const Outcome undone = window.state.undoSave();
    EXPECT_EQ(undone.kind, Outcome::Kind::Done) << undone.message;
    EXPECT_EQ(emulator.ram(), before);
    EXPECT_FALSE(window.state.canUndoSave());
}

// The box holds what the game holds, so the save writes the very byte the game has: no Undo Save.
TEST(LiveGame, ASaveThatChangedNothingLeavesNothingToUndo)
{
    FakeEmulator emulator;
    Connected window("Snes2", emulator);
    const Outcome saved = window.state.save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
    EXPECT_EQ(countStarting(emulator.requests(), "WRITE_CORE_MEMORY"), 1u);
    EXPECT_FALSE(window.state.canUndoSave());
}

// The emulator's refusal of the write that `usual` answers, in RetroArch's words for a memory it may
// not write.
FakeEmulator::Answer refused(const std::string& usual)
{
    return {false, {{0ms, usual.substr(0, usual.find(' ', usual.find(' ') + 1)) + " -1 descriptor data is readonly\n"}}};
}

// Hearts and gold, three writes, the first of them refused: the save took in part, and Undo Save
// puts back what the others changed.
TEST(LiveGame, ASaveThatTookInPartIsUndone)
{
    FakeEmulator emulator;
    const Bytes before = emulator.ram();
    Connected window("Snes2", emulator);
    window.state.setFieldText(0, "99");
    window.state.toggle(6);  // 13 Hearts
    emulator.setHook(once(isWrite, refused)());
    const Outcome saved = window.state.save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message,
              "The running game (RetroArch 1.14.0, super_nes, snes_probe) did not take 1 of the 3 bytes the save wrote "
              "($7E011A holds 182, not 208); the emulator refused the writes at $7E011A: descriptor data is readonly. "
              "Undo Save puts back the bytes it changed.");
    EXPECT_EQ(emulator.ram()[goldAt], 99);
    ASSERT_TRUE(window.state.canUndoSave());
    const Outcome undone = window.state.undoSave();
    EXPECT_EQ(undone.kind, Outcome::Kind::Done) << undone.message;
    EXPECT_EQ(emulator.ram(), before);
    EXPECT_FALSE(window.state.canUndoSave());
}

// Armed on a memory the emulator may not write, a cheat whose bytes the game holds already leaves
// the game as the save wants it.
TEST(LiveGame, ARefusedWriteOfTheValueTheGameHoldsIsSaved)
{
    FakeEmulator emulator;
    emulator.setRam(goldAt, {99});
    Connected window("Snes2", emulator);
    emulator.setHook([](const std::string& request, const std::string& usual) -> std::optional<FakeEmulator::Answer> {
        if (!isWrite(request))
            return std::nullopt;
        return refused(usual);
    });
    const Outcome saved = window.state.save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
    EXPECT_FALSE(window.state.canUndoSave());
}

// An undo the emulator did not answer wrote nothing: Undo Save stays, and puts the bytes back once
// the emulator answers again.
TEST(LiveGame, AnUndoTheEmulatorDidNotAnswerCanBeTriedAgain)
{
    FakeEmulator emulator;
    const Byte held = emulator.ram()[goldAt];
    Connected window("Snes2", emulator);
    window.state.setFieldText(0, "99");
    ASSERT_EQ(window.state.save().kind, Outcome::Kind::Done);
    emulator.setHook([](const std::string&, const std::string&) { return std::optional(FakeEmulator::Answer{}); });
    const Outcome failed = window.state.undoSave();
    EXPECT_EQ(failed.kind, Outcome::Kind::Failed);
    EXPECT_EQ(failed.message, at(emulator, "The emulator on <address> did not answer GET_STATUS. The save was not undone."));
    EXPECT_EQ(emulator.ram()[goldAt], 99);
    ASSERT_TRUE(window.state.canUndoSave());

    emulator.setHook(nullptr);
    const Outcome undone = window.state.undoSave();
    EXPECT_EQ(undone.kind, Outcome::Kind::Done) << undone.message;
    EXPECT_EQ(emulator.ram()[goldAt], held);
}

// The reads after a second save's writes are lost: what the game holds is not known, and Undo Save
// of the first save would put back its bytes beside the second's.
TEST(LiveGame, ASaveWhoseReadBackIsLostLeavesNothingToUndo)
{
    FakeEmulator emulator;
    Connected window("Snes2", emulator);
    window.state.setFieldText(0, "99");
    ASSERT_EQ(window.state.save().kind, Outcome::Kind::Done);
    ASSERT_TRUE(window.state.canUndoSave());
    window.state.toggle(1);  // All Armor
    auto wrote = std::make_shared<bool>(false);
    emulator.setHook([wrote](const std::string& request, const std::string&) -> std::optional<FakeEmulator::Answer> {
        *wrote = *wrote || isWrite(request);
        if (*wrote && isRead(request))
            return FakeEmulator::Answer{};
        return std::nullopt;
    });
    const Outcome saved = window.state.save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message, at(emulator, "The emulator on <address> did not answer the read of 38 bytes at $7E0439. The "
                                          "writes were sent; what the game holds now is not known."));
    EXPECT_FALSE(window.state.canUndoSave());
}

bool isGoldRead(const std::string& request) { return request.rfind("READ_CORE_MEMORY 7e0439 ", 0) == 0; }

// RetroArch's reply names the address read: a late reply to an earlier read of another one, the
// work RAM's first byte, is not the gold's value.
TEST(LiveGame, AReplyToAReadOfAnotherAddressIsNotShown)
{
    FakeEmulator emulator;
    emulator.setRam(goldAt, {7});
    emulator.setHook(once(isGoldRead, [](const std::string& usual) {
        return FakeEmulator::Answer{true, {{0ms, "READ_CORE_MEMORY 7e0000 63\n"}, {5ms, usual}}};
    })());
    Connected window("Snes2", emulator);
    EXPECT_EQ(window.state.fieldText(0), "7");
}


// The window's title and its Saved! box name the running game; Read again shows what it holds now.
TEST(LiveGame, IsNamedAsTheGameAndReadAgainShowsWhatItHoldsNow)
{
    FakeEmulator emulator;
    emulator.setRam(goldAt, {7});
    Connected window("Snes2", emulator);
    EXPECT_EQ(window.state.title(), "Super Korvalla 2 - RetroArch 1.14.0, super_nes, snes_probe");
    EXPECT_EQ(window.state.savedText([](const std::string& name) { return "shown " + name; }),
              "shown RetroArch 1.14.0, super_nes, snes_probe\n(the running game)");
    EXPECT_EQ(window.state.currentPath(), "");
    ASSERT_TRUE(window.state.canReadAgain());
    emulator.setRam(goldAt, {42});
    const Outcome read = window.state.readAgain();
    ASSERT_EQ(read.kind, Outcome::Kind::Done) << read.message;
    EXPECT_EQ(window.state.fieldText(0), "42");
}

// A read again that fails says why and leaves the boxes' values and the connection as they were.
TEST(LiveGame, AReadAgainThatFailsKeepsTheValuesAndTheGame)
{
    FakeEmulator emulator;
    emulator.setRam(goldAt, {7});
    Connected window("Snes2", emulator);
    emulator.setRam(goldAt, {42});
    emulator.setHook(once(isGoldRead, [](const std::string&) {
        return FakeEmulator::Answer{true, {{0ms, "READ_CORE_MEMORY 7e0439\n"}}};
    })());
    const Outcome read = window.state.readAgain();
    EXPECT_EQ(read.kind, Outcome::Kind::Failed);
    EXPECT_EQ(read.message, "The emulator on " + emulator.address() + " gave 0 of the 1 bytes asked for at $7E0439.");
    EXPECT_EQ(window.state.fieldText(0), "7");
    EXPECT_TRUE(window.state.canReadAgain());
    EXPECT_EQ(window.state.readAgain().kind, Outcome::Kind::Done);
    EXPECT_EQ(window.state.fieldText(0), "42");
}

// A game whose values cannot be read does not take the place of the file loaded before.
TEST(LiveGame, AGameThatCannotBeReadLeavesTheFileLoadedBefore)
{
    testing::TempDir folder;
    const std::string path = folder.file("zsnes.zs1");
    Bytes file(0x20000 + 0xC13, 0);
    file[0x104C] = 5;
    testing::writeFile(path, file);
    EditorState state(gameEditor("Snes2"));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);

    FakeEmulator emulator;
    std::unique_ptr<StateStore> game = connectToGame(emulator.address(), state.definition(), shortWait);
    emulator.setHook(once(isGoldRead, [](const std::string&) {
        return FakeEmulator::Answer{true, {{0ms, "READ_CORE_MEMORY 7e0439\n"}}};
    })());
    EXPECT_EQ(state.useStore(std::move(game)).kind, Outcome::Kind::Failed);
    EXPECT_EQ(state.currentPath(), path);
    EXPECT_EQ(state.title(), "Super Korvalla 2");
    EXPECT_FALSE(state.canReadAgain());
    EXPECT_EQ(state.fieldText(0), "5");
}

// Connecting to nothing says so in the words that the Connect entry shows.
TEST(LiveRefusal, ConnectingToNothingIsASourceError)
{
    const std::string address = FakeEmulator::addressOfNone();
    try {
        connectToGame(address, gameEditor("Snes2"), shortWait);
        FAIL() << "connected";
    } catch (const SourceError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("Nothing answered on " + address + ": in RetroArch", 0), 0u) << message;
        EXPECT_EQ(message.back(), '.');
    }
}

}  // namespace
}  // namespace korvalla
