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

FakeEmulator::Setup nesSetup(bool memoryMap)
{
    return {"GET_STATUS PLAYING nes,nes_probe,crc32=fed4d045", "1.14.0", 0, 0x800, memoryMap};
}

// A window's state, connected as the Connect entry connects it.
struct Connected {
    EditorState state;
    const LiveStore* store = nullptr;

    Connected(const std::string& id, FakeEmulator& emulator) : state(gameEditor(id))
    {
        RunningGame game = RunningGame::find(emulator.address(), *state.definition().console,
                                             state.definition().caption, shortWait);
        auto live = std::make_unique<LiveStore>(game);
        store = live.get();
        state.useStore(std::move(live), LiveStore::fieldTexts(state.definition(), game));
    }
};

// The work RAM a plain save state's save leaves, for the same edits.
Bytes savedToAFile(const std::string& id, const Bytes& ram, void (*edit)(EditorState&))
{
    const EditorDefinition& definition = gameEditor(id);
    const Console& console = *definition.console;
    testing::TempDir folder;
    const std::string path = folder.file("plain.state");
    Bytes file(console.workRamInPlainState, 0);
    file.insert(file.end(), ram.begin(), ram.end());
    testing::writeFile(path, file);
    EditorState state(definition);
    EXPECT_EQ(state.load(path).kind, Outcome::Kind::Done);
    edit(state);
    EXPECT_EQ(state.save().kind, Outcome::Kind::Done);
    const Bytes saved = testing::readFile(path);
    return Bytes(saved.begin() + static_cast<std::ptrdiff_t>(console.workRamInPlainState), saved.end());
}

std::size_t countStarting(const std::vector<std::string>& requests, const std::string& word)
{
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(),
                                                  [&](const std::string& r) { return r.rfind(word, 0) == 0; }));
}

std::vector<std::string> requestsAfter(FakeEmulator& emulator, std::size_t asked)
{
    const std::vector<std::string> all = emulator.requests();
    return {all.begin() + static_cast<std::ptrdiff_t>(asked), all.end()};
}

void editEverything(EditorState& state)
{
    testing::armEverything(state, true);
}

struct LiveCase {
    const char* id;
    bool snes;
    bool memoryMap;
};

class LiveSave : public ::testing::TestWithParam<LiveCase> {};

// Every game's every cheat, choice and field, through the memory map and through the work-RAM
// commands: the game ends with the bytes a save into a file gives, one write request per run.
TEST_P(LiveSave, EndsWithTheBytesOfASaveToAFile)
{
    const LiveCase& c = GetParam();
    FakeEmulator emulator(c.snes ? FakeEmulator::Setup{.memoryMap = c.memoryMap} : nesSetup(c.memoryMap));
    const Bytes before = emulator.ram();
    Connected window(c.id, emulator);
    for (std::size_t i = 0; i < window.state.definition().fields.size(); ++i) {
        const Offset offset = window.state.definition().fields[i].offset - window.state.definition().console->workRamInPlainState;
        EXPECT_EQ(window.state.fieldText(i), std::to_string(before[offset]));
    }
    editEverything(window.state);
    const std::size_t asked = emulator.requests().size();

    const Outcome saved = window.state.save();

    ASSERT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
    EXPECT_EQ(emulator.ram(), savedToAFile(c.id, before, editEverything));
    const std::vector<std::string> requests = requestsAfter(emulator, asked);
    EXPECT_EQ(countStarting(requests, "GET_STATUS"), 1u);
    EXPECT_GE(countStarting(requests, c.memoryMap ? "WRITE_CORE_MEMORY" : "WRITE_CORE_RAM"), 1u);
    ASSERT_TRUE(window.state.canUndoSave());
    const Outcome undone = window.state.undoSave();
    ASSERT_EQ(undone.kind, Outcome::Kind::Done) << undone.message;
    EXPECT_EQ(emulator.ram(), before);
    EXPECT_FALSE(window.state.canUndoSave());
}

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
    const std::size_t asked = emulator.requests().size();
    ASSERT_EQ(window.state.save().kind, Outcome::Kind::Done);
    const std::vector<std::string> requests = requestsAfter(emulator, asked);
    EXPECT_EQ(countStarting(requests, "WRITE_CORE_MEMORY"), 6u);
    EXPECT_EQ(countStarting(requests, "READ_CORE_MEMORY"), 4u);  // two stretches, before and after
    EXPECT_EQ(countStarting(requests, "GET_STATUS"), 1u);
    EXPECT_EQ(requests.size(), 11u);
}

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
        EXPECT_EQ(std::string(error.what()).substr(0, std::string(c.message).size()), c.message) << error.what();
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
                "RetroArch 1.14.0's core for nes_probe lets no program read its work RAM"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LiveRefusal, NothingAnsweringNamesThePlaceAndTheSettingToTurnOn)
{
    const std::string address = FakeEmulator::addressOfNone();
    const EditorDefinition& definition = gameEditor("Snes2");
    try {
        RunningGame::find(address, *definition.console, definition.caption, shortWait);
        FAIL() << "connected";
    } catch (const LiveError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Nothing answered on " + address +
                                                  ": in RetroArch, turn on Settings > Network > Network Commands", 0), 0u)
            << error.what();
    }
}

TEST(LiveRefusal, AProgramThatAnswersSomethingElseIsNoEmulator)
{
    FakeEmulator emulator;
    emulator.setHook([](const std::string&, const std::string&) {
        return FakeEmulator::Answer{true, {{0ms, "HELLO 1\n"}}};
    });
    const EditorDefinition& definition = gameEditor("Snes2");
    try {
        RunningGame::find(emulator.address(), *definition.console, definition.caption, shortWait);
        FAIL() << "connected";
    } catch (const LiveError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The program on " + emulator.address() +
                      " answered \"HELLO 1\" to GET_STATUS, which is no emulator's answer. Nothing was read");
    }
}

TEST(LiveRefusal, ATypedPortMustBeANumber)
{
    const EditorDefinition& definition = gameEditor("Snes2");
    EXPECT_THROW(RunningGame::find("127.0.0.1:port", *definition.console, definition.caption, shortWait), LiveError);
    EXPECT_THROW(RunningGame::find("  ", *definition.console, definition.caption, shortWait), LiveError);
}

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
                                           ConfigurationCase{"network_cmd_port = \"\"", std::nullopt},
                                           ConfigurationCase{"netplay_ip_port = \"55435\"", std::nullopt}));

TEST(LiveGame, WithoutATypedPortThePortOfThePlayersRetroArchConfigurationIsAsked)
{
    FakeEmulator emulator;
    const std::string port = emulator.address().substr(emulator.address().rfind(':') + 1);
    testing::TempDir folder;
    const std::string configuration = testing::retroArchConfigurationIn(folder.file("config"));
    const std::string line = "network_cmd_port = \"" + port + "\"\n";
    testing::writeFile(configuration, testing::Bytes(line.begin(), line.end()));
    const EditorDefinition& definition = gameEditor("Snes2");
    const RunningGame game = RunningGame::find("127.0.0.1", *definition.console, definition.caption, shortWait);
    EXPECT_EQ(game.where(), emulator.address());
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
    FakeEmulator::Hook hook;
    bool saved;
    const char* message;  // the start of the failure's message
};

bool isWrite(const std::string& request) { return request.rfind("WRITE_CORE_MEMORY", 0) == 0; }

class LiveFault : public ::testing::TestWithParam<Fault> {};

TEST_P(LiveFault, ASaveIsDoneOnlyWhenTheGameHoldsItsBytes)
{
    const Fault& c = GetParam();
    FakeEmulator emulator;
    Connected window("Snes2", emulator);
    window.state.setFieldText(0, "99");
    emulator.setHook(c.hook);
    const Outcome saved = window.state.save();
    const Byte gold = emulator.ram()[0x104C - 0xC13];
    if (c.saved) {
        EXPECT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
        EXPECT_EQ(gold, 99);
    } else {
        EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
        EXPECT_EQ(saved.message.rfind(c.message, 0), 0u) << saved.message;
        EXPECT_NE(gold, 99);
    }
}

// Answers the first request that `matches` as `answer` does, and every other as usual.
FakeEmulator::Hook once(bool (*matches)(const std::string&),
                        std::function<FakeEmulator::Answer(const std::string&)> answer)
{
    auto done = std::make_shared<bool>(false);
    return [=](const std::string& request, const std::string& usual) -> std::optional<FakeEmulator::Answer> {
        if (*done || !matches(request))
            return std::nullopt;
        *done = true;
        return answer(usual);
    };
}

bool isRead(const std::string& request) { return request.rfind("READ_CORE_MEMORY", 0) == 0; }

// The read before the write is answered after the program's wait, and the read sent again for it
// later still: that second reply, of the bytes before the write, comes once the program has gone
// on to write, before the reply to its read-back.
FakeEmulator::Hook answeredLateAndAskedAgain()
{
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
        Fault{"ShortRead",
              once(isRead,
                   [](const std::string&) { return FakeEmulator::Answer{true, {{0ms, "READ_CORE_MEMORY 7e0439\n"}}}; }),
              false, "The emulator on 127.0.0.1:"},
        Fault{"RefusedWrite",
              once(isWrite,
                   [](const std::string&) {
                       return FakeEmulator::Answer{false, {{0ms, "WRITE_CORE_MEMORY 7e0439 -1 descriptor data is readonly\n"}}};
                   }),
              false, "The running game (RetroArch 1.14.0, super_nes, snes_probe) did not take 1 of the 1 bytes the save wrote ($7E0439 holds "},
        Fault{"WriteThatDidNotTake",
              once(isWrite, [](const std::string& usual) { return FakeEmulator::Answer{false, {{0ms, usual}}}; }), false,
              "The running game (RetroArch 1.14.0, super_nes, snes_probe) did not take 1 of the 1 bytes"},
        Fault{"NoAnswerAtAll", [](const std::string&, const std::string&) { return FakeEmulator::Answer{}; }, false,
              "The emulator on 127.0.0.1:"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LiveGame, AnotherGameStartedSinceIsNotWrittenInto)
{
    FakeEmulator emulator;
    Connected window("Snes2", emulator);
    window.state.setFieldText(0, "99");
    emulator.setStatus("GET_STATUS PLAYING super_nes,another,crc32=12345678");
    const Outcome saved = window.state.save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message, "The emulator on " + emulator.address() +
                                 " no longer runs the game it ran (RetroArch 1.14.0, super_nes, snes_probe): connect "
                                 "to it again. Nothing was written.");
    EXPECT_EQ(countStarting(emulator.requests(), "WRITE"), 0u);
}

TEST(LiveGame, AFieldThatIsNoByteWritesNothing)
{
    FakeEmulator emulator;
    Connected window("Snes2", emulator);
    window.state.toggle(0);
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
    emulator.setRam(0x104C - 0xC13, {98});
    const Outcome undone = window.state.undoSave();
    EXPECT_EQ(undone.kind, Outcome::Kind::Failed);
    EXPECT_EQ(undone.message, "Could not undo the save into RetroArch 1.14.0, super_nes, snes_probe: the game has "
                              "changed those bytes since (it went on). Nothing was written.");
    EXPECT_EQ(emulator.ram()[0x104C - 0xC13], 98);
    EXPECT_FALSE(window.state.canUndoSave());
}

}  // namespace
}  // namespace korvalla
