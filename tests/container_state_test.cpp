#include "core/formats/container_state.h"
#include "core/editor_state.h"
#include "games/game_editors.h"
#include "tests/edit_everything.h"
#include "tests/fixture_states.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

namespace korvalla {
namespace {

using testing::Bytes;
using testing::armEverything;
using testing::FixtureState;
using testing::TempDir;
using testing::fixtureBytes;
using testing::fixtureStates;
using testing::readFile;
using testing::writeFile;

struct Case {
    FixtureState state;
    const EditorDefinition* game;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.state.file << " in " << c.game->id; }

// Pairs each fixture state with each game and keeps the pairs whose consoles agree, or with false
// those whose consoles differ; the two calls together cover every pair.
std::vector<Case> casesWhere(bool sameConsole)
{
    std::vector<Case> cases;
    for (const FixtureState& state : fixtureStates())
        for (const EditorDefinition& game : gameEditors())
            if ((game.console->name == state.console) == sameConsole)
                cases.push_back({state, &game});
    return cases;
}

// Tells the consoles apart by address, so a copy of nesConsole would be read as the SNES.
std::uint8_t probeByte(const Console& console, unsigned address)
{
    return &console == &nesConsole ? testing::nesProbeByte(address) : testing::snesProbeByte(address);
}

std::string inQuotes(const std::string& path)
{
    return "\"" + path + "\"";
}

// The work RAM that the same edit leaves in a plain file holding `ram` where the tables expect it.
Bytes ramAfterPlainSave(const EditorDefinition& game, std::span<const Byte> ram)
{
    TempDir dir;
    const std::string path = dir.file("plain.sav");
    const Offset base = game.console->workRamInPlainState;
    // The tables' offsets count from the start of a plain file, so `base` zero bytes go in front
    // and RAM address 0x3F lands at base + 0x3F.
    Bytes plain(base, 0);
    plain.insert(plain.end(), ram.begin(), ram.end());
    writeFile(path, plain);
    EditorState state(game);
    // EXPECT and not ASSERT, since a fatal assertion can't stand in a function that returns a
    // value.
    EXPECT_EQ(state.load(path).kind, Outcome::Kind::Done);
    armEverything(state, true);
    EXPECT_EQ(state.save().kind, Outcome::Kind::Done);
    const Bytes after = readFile(path);
    return Bytes(after.begin() + static_cast<std::ptrdiff_t>(base), after.end());
}

std::vector<std::string> filesIn(const std::string& somePath)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(somePath).parent_path()))
        names.push_back(entry.path().filename().string());
    return names;
}

// Puts a fresh copy of the fixture file into a folder of its own under its own name, and keeps the
// bytes in `original` for comparison.
class ContainerOfTheGamesConsole : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        original = fixtureBytes(GetParam().state.file);
        writeFile(path, original);
    }

    TempDir dir;
    const std::string path = dir.file(GetParam().state.file);
    Bytes original;
    EditorState state{*GetParam().game};
};

TEST_P(ContainerOfTheGamesConsole, LoadsTheWorkRamValues)
{
    const Case& c = GetParam();
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done) << state.load(path).message;
    EXPECT_EQ(state.format(), c.state.format);
    EXPECT_EQ(state.savedText("shown"), std::string("shown\n(") + c.state.format + " save state)");
    EXPECT_FALSE(state.canReadAgain());
    for (std::size_t i = 0; i < c.game->fields.size(); ++i) {
        const auto address = static_cast<unsigned>(c.game->fields[i].offset - c.game->console->workRamInPlainState);
        EXPECT_EQ(state.fieldText(i), std::to_string(probeByte(*c.game->console, address)))
            << c.game->fields[i].label;
    }
    EXPECT_EQ(readFile(path), original);
}

// Every byte of the decoded state but the work RAM stays, and the work RAM ends as a plain file's
// would; the undo puts the old file back byte for byte.
TEST_P(ContainerOfTheGamesConsole, SavesAsAPlainFileWouldAndUndoesToTheOldBytes)
{
    const Case& c = GetParam();
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    armEverything(state, true);
    const Outcome saved = state.save();
    ASSERT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;

    ContainerState before = decodeContainer(original);
    ContainerState after = decodeContainer(readFile(path));
    EXPECT_EQ(after.format, c.state.format);
    // Runs the edit on a plain file with the RAM from before the save; copied into `before`, the
    // result makes that the whole expected state, and one comparison finds both a missed edit and
    // a stray change. Decoded states are compared because packing them anew need not give the same
    // file bytes.
    const Bytes expectedRam = ramAfterPlainSave(*c.game, before.workRam());
    ASSERT_EQ(after.content.size(), before.content.size());
    std::copy(expectedRam.begin(), expectedRam.end(), before.workRam().begin());
    EXPECT_TRUE(after.content == before.content) << "a byte outside the edit changed, or the edit went astray";
    EXPECT_TRUE(after.layers == before.layers) << "a byte of a layer around the state changed, or a layer is gone";
    EXPECT_EQ(filesIn(path), std::vector<std::string>{c.state.file}) << "the new file was left beside it";

    ASSERT_TRUE(state.canUndoSave());
    const Outcome undone = state.undoSave();
    ASSERT_EQ(undone.kind, Outcome::Kind::Done) << undone.message;
    EXPECT_EQ(readFile(path), original);
    EXPECT_FALSE(state.canUndoSave());
}

TEST_P(ContainerOfTheGamesConsole, UndoIsRefusedOnceTheFileChanged)
{
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    armEverything(state, true);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    const Bytes saved = readFile(path);
    // The same bytes are written again, so the file's time is all that can give the change away;
    // without the wait it could stay the same too.
    testing::waitForTheClockToMove();
    writeFile(path, saved);  // the emulator saved the same bytes over it
    const Outcome undone = state.undoSave();
    EXPECT_EQ(undone.kind, Outcome::Kind::Failed);
    EXPECT_NE(undone.message.find("the file has changed since"), std::string::npos) << undone.message;
    EXPECT_EQ(readFile(path), saved);
}

TEST_P(ContainerOfTheGamesConsole, ASaveNeverCreatesAFileThatWentAway)
{
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    std::filesystem::remove(platformPath(path));
    const Outcome saved = state.save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message, "Could not open " + inQuotes(path) + ": No such file or directory. Nothing was written.");
    EXPECT_FALSE(std::filesystem::exists(platformPath(path)));
}

INSTANTIATE_TEST_SUITE_P(EveryState, ContainerOfTheGamesConsole, ::testing::ValuesIn(casesWhere(true)));

class ContainerOfTheOtherConsole : public ::testing::TestWithParam<Case> {};

TEST_P(ContainerOfTheOtherConsole, IsRefusedWithBothConsolesNamed)
{
    const Case& c = GetParam();
    TempDir dir;
    const std::string path = dir.file(c.state.file);
    writeFile(path, fixtureBytes(c.state.file));
    EditorState state(*c.game);
    const Outcome loaded = state.load(path);
    EXPECT_EQ(loaded.kind, Outcome::Kind::Failed);
    EXPECT_EQ(loaded.message, inQuotes(path) + " is an " + c.state.console + " state (" + c.state.format + "); " +
                                  c.game->caption + " edits " + std::string(c.game->console->name) + " states.");
    EXPECT_TRUE(state.currentPath().empty());
    EXPECT_EQ(readFile(path), fixtureBytes(c.state.file));
}

INSTANTIATE_TEST_SUITE_P(EveryState, ContainerOfTheOtherConsole, ::testing::ValuesIn(casesWhere(false)));

const EditorDefinition& gameFor(const FixtureState& state)
{
    // Compared as text through string_view; a state of another console than "NES" gets the SNES
    // game.
    return gameEditor(std::string_view(state.console) == "NES" ? "Nes1" : "Snes2");
}

// Hands the path back through `path` for the messages' sake. The caller owns `dir`, so the file is
// still there to be read after the editor has gone.
Outcome loadBytes(const EditorDefinition& game, const Bytes& bytes, std::string& path, TempDir& dir)
{
    path = dir.file("state");
    writeFile(path, bytes);
    EditorState state(game);
    return state.load(path);
}

// A state cut short anywhere past its signature is damaged, never taken for a plain file.
TEST(DamagedContainer, ACutShortStateIsRefused)
{
    for (const FixtureState& fixture : fixtureStates()) {
        const Bytes whole = fixtureBytes(fixture.file);
        // Cuts near the start, at the middle and one byte before the end.
        for (const std::size_t size : {std::size_t{100}, whole.size() / 2, whole.size() - 1}) {
            SCOPED_TRACE(std::string(fixture.file) + " cut to " + std::to_string(size));
            TempDir dir;
            std::string path;
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            const Outcome loaded = loadBytes(gameFor(fixture), cut, path, dir);
            EXPECT_EQ(loaded.kind, Outcome::Kind::Failed);
            EXPECT_EQ(loaded.message.rfind(inQuotes(path) + " is a", 0), 0u) << loaded.message;
            EXPECT_EQ(readFile(path), cut);
        }
    }
}

TEST(DamagedContainer, CorruptCompressedDataIsRefused)
{
    for (const char* file : {"fceux.fc0", "mednafen-nes.mc0", "retroarch-nestopia.state", "retroarch-bsnes-mercury.state"}) {
        SCOPED_TRACE(file);
        Bytes bytes = fixtureBytes(file);
        bytes[bytes.size() / 2] ^= 0x5A;
        TempDir dir;
        std::string path;
        // One game serves all four files although they come from both consoles, so the damage has
        // to be reported ahead of a wrong console.
        const Outcome loaded = loadBytes(gameFor(fixtureStates()[0]), bytes, path, dir);
        EXPECT_EQ(loaded.kind, Outcome::Kind::Failed);
        EXPECT_NE(loaded.message.find("damaged"), std::string::npos) << loaded.message;
    }
}

TEST(DamagedContainer, AnUnknownVersionIsRefused)
{
    Bytes rzip = fixtureBytes("retroarch-nestopia.state");
    // Byte 6 holds the compression version, which the message gives back as 2.
    rzip[6] = 2;
    TempDir dir;
    std::string path;
    const Outcome loaded = loadBytes(gameEditor("Nes1"), rzip, path, dir);
    EXPECT_EQ(loaded.message,
              inQuotes(path) + " is a RetroArch state of compression version 2, which this program does not know.");
}

TEST(ContainerOffsets, AnOffsetOutsideTheWorkRamIsRefused)
{
    const EditorDefinition wide{.id = "Wide", .caption = "Wide", .fields = {{"Far", 0x2800}},
                                .console = &nesConsole};
    TempDir dir;
    const std::string path = dir.file("state.fc0");
    writeFile(path, fixtureBytes("fceux.fc0"));
    EditorState state(wide);
    EXPECT_EQ(state.load(path).message,
              inQuotes(path) + " is a save state of FCEUX, whose work RAM does not hold the offset 0x2800.");
}

// The work RAM's first byte and its last are the table offsets 0x2000 and 0x27FF.
TEST(ContainerOffsets, TheWorkRamsFirstAndLastBytesAreEdited)
{
    const EditorDefinition ends{.id = "Ends", .caption = "Ends",
                                .fields = {{"First", 0x2000}, {"Last", 0x27FF}},
                                .console = &nesConsole};
    TempDir dir;
    const std::string path = dir.file("state.fc0");
    writeFile(path, fixtureBytes("fceux.fc0"));
    EditorState state(ends);
    const Outcome loaded = state.load(path);
    ASSERT_EQ(loaded.kind, Outcome::Kind::Done) << loaded.message;
    EXPECT_EQ(state.fieldText(0), std::to_string(testing::nesProbeByte(0)));
    EXPECT_EQ(state.fieldText(1), std::to_string(testing::nesProbeByte(0x7FF)));
    state.setFieldText(0, "1");
    state.setFieldText(1, "2");
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    ContainerState saved = decodeContainer(readFile(path));
    EXPECT_EQ(saved.workRam()[0], 1);
    EXPECT_EQ(saved.workRam()[0x7FF], 2);
}

// Nestopia itself compresses the work RAM chunk with zlib; the core in RetroArch does not.
Bytes withCompressedWorkRam(const Bytes& stored)
{
    // The length of 4 keeps the closing zero byte, which is part of the tag.
    const std::string ram("RAM\0", 4);
    const auto at = static_cast<std::size_t>(std::search(stored.begin(), stored.end(), ram.begin(), ram.end()) - stored.begin());
    // Four bytes of tag and four of length come before the chunk's data: one byte that tells
    // whether the rest is compressed, then 0x800 bytes of RAM.
    const std::size_t data = at + 8;
    // compressBound() gives the worst case, so compress2() has room; it then sets `size` to what
    // it used.
    uLongf size = compressBound(0x800);
    Bytes packed(size);
    compress2(packed.data(), &size, stored.data() + data + 1, 0x800, Z_BEST_COMPRESSION);
    packed.resize(size);
    Bytes result(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(data));
    result.push_back(1);
    result.insert(result.end(), packed.begin(), packed.end());
    result.insert(result.end(), stored.begin() + static_cast<std::ptrdiff_t>(data + 0x801), stored.end());
    const auto shrink = static_cast<std::uint32_t>(0x800 - packed.size());
    const std::string cpu("CPU\0", 4);
    const auto cpuAt = static_cast<std::size_t>(std::search(result.begin(), result.end(), cpu.begin(), cpu.end()) - result.begin());
    // The RAM chunk lies inside the CPU chunk and that inside the file's, so three lengths shrink
    // by the same amount. Packed to 0x120 bytes, say, the RAM shrinks by 0x6E0, and its chunk's
    // length falls from 0x801 to 0x121, the flag byte included.
    for (const std::size_t length : {std::size_t{4}, cpuAt + 4, at + 4}) {
        // The lengths are stored lowest byte first: 01 08 00 00 is 0x801.
        std::uint32_t value = result[length] | result[length + 1] << 8 | result[length + 2] << 16 | result[length + 3] << 24;
        value -= shrink;
        for (int k = 0; k < 4; ++k)
            result[length + k] = static_cast<Byte>(value >> (8 * k));
    }
    return result;
}

TEST(NestopiaState, ACompressedWorkRamIsReadAndWrittenCompressed)
{
    const Bytes compressed = withCompressedWorkRam(fixtureBytes("nestopia-core.nst"));
    TempDir dir;
    const std::string path = dir.file("game.nst");
    writeFile(path, compressed);
    EditorState state(gameEditor("Nes1"));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    EXPECT_EQ(state.fieldText(0), std::to_string(testing::nesProbeByte(0x3F)));
    state.setFieldText(0, "9");
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    const Bytes saved = readFile(path);
    // Uncompressed RAM would make the file as long as the fixture it came from.
    EXPECT_LT(saved.size(), fixtureBytes("nestopia-core.nst").size()) << "the work RAM was stored uncompressed";
    ContainerState decoded = decodeContainer(saved);
    ContainerState stored = decodeContainer(fixtureBytes("nestopia-core.nst"));
    stored.workRam()[0x3F] = 9;
    // The decoded content is the same whether the RAM was packed or not, so the uncompressed
    // fixture with the one byte changed is what to expect.
    EXPECT_TRUE(decoded.content == stored.content);
}

}  // namespace
}  // namespace korvalla
