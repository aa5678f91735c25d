#include "core/editor_state.h"
#include "core/formats/container_state.h"
#include "games/game_editors.h"
#include "tests/file_faults.h"
#include "tests/fixture_states.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace korvalla {
namespace {

using namespace testing;

struct RewriteFault {
    const char* name;
    FileCall call;
    // Counted from 1: {Open, 2} lets the first opening pass and fails the second.
    int nth;
    bool newStateInPlace;  // the fault came after the new file took the old one's place
};

// GoogleTest finds this by the argument's type and prints the name in place of the struct's raw
// bytes.
void PrintTo(const RewriteFault& fault, std::ostream* out) { *out << fault.name; }

// Every call of the rewrite of a container, failing in turn: the path names the old state or the
// new one, complete, and nothing is left beside it.
constexpr RewriteFault rewriteFaults[] = {
    {"ReadingTheOldState", FileCall::Read, 1, false},
    {"CreatingTheNewFile", FileCall::CreateBeside, 1, false},
    {"WritingTheNewFile", FileCall::Write, 1, false},
    {"FlushingTheNewFile", FileCall::Flush, 1, false},
    {"LookingAtTheNewFile", FileCall::Identity, 2, false},
    {"OpeningTheOldStateAgain", FileCall::Open, 2, false},
    {"LookingAtTheOldStateAgain", FileCall::Identity, 3, false},
    {"PuttingItInPlace", FileCall::Replace, 1, false},
    {"ClosingTheNewFile", FileCall::Close, 3, true},
    {"FlushingTheFolder", FileCall::FlushFolder, 1, true},
};

// Starts each test from a loaded Snes2 state with a cheat and a field changed but not yet saved,
// so that the new state differs from the old one.
class ContainerRewriteFaults : public ::testing::TestWithParam<RewriteFault> {
protected:
    void SetUp() override
    {
        writeFile(path, old);
        ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
        state.toggle(0);  // "All Weapons"
        state.setFieldText(0, "9");
        takeCalls();
    }

    // The names in the state's folder; a lone "game.state" shows that the new file beside it was
    // removed or moved into place.
    std::vector<std::string> folder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(platformPath(path).parent_path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Members are built in this order: `path` needs `dir`, so `dir` stays first.
    TempDir dir;
    const std::string path = dir.file("game.state");
    const Bytes old = fixtureBytes("retroarch-bsnes-mercury.state");
    EditorState state{gameEditor("Snes2")};
};

TEST_P(ContainerRewriteFaults, LeaveTheOldStateOrTheNewOneWhole)
{
    const RewriteFault& fault = GetParam();
    failCall(fault.call, fault.nth, EIO);
    const Outcome saved = state.save();
    takeCalls();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message.rfind("Could not", 0), 0u) << saved.message;
    EXPECT_EQ(folder(), std::vector<std::string>{"game.state"});
    // Once the new file has taken the path, a failure can't be reported as "nothing written": the
    // bytes are the new ones and just their way to the disk is in doubt.
    if (fault.newStateInPlace) {
        EXPECT_NE(readFile(path), old);
        EXPECT_NE(saved.message.find("may not be on the disk yet"), std::string::npos) << saved.message;
    } else {
        EXPECT_EQ(readFile(path), old);
        EXPECT_NE(saved.message.find("Nothing was written."), std::string::npos) << saved.message;
    }
}

// The undo meets the same faults as the save, so the table fits both while the undo makes the same
// calls in the same numbers. A fault before the replacement has to leave the save undoable, and
// the second undo then succeeds.
TEST_P(ContainerRewriteFaults, LeaveTheUndoRetryableWhenItWroteNothing)
{
    const RewriteFault& fault = GetParam();
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    const Bytes saved = readFile(path);
    takeCalls();
    failCall(fault.call, fault.nth, EIO);
    const Outcome undone = state.undoSave();
    takeCalls();
    EXPECT_EQ(undone.kind, Outcome::Kind::Failed);
    EXPECT_EQ(folder(), std::vector<std::string>{"game.state"});
    if (fault.newStateInPlace) {
        EXPECT_EQ(readFile(path), old);
        EXPECT_FALSE(state.canUndoSave());
        return;
    }
    EXPECT_EQ(readFile(path), saved);
    EXPECT_NE(undone.message.find("The save was not undone."), std::string::npos) << undone.message;
    ASSERT_TRUE(state.canUndoSave());
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Done);
    EXPECT_EQ(readFile(path), old);
}

// A save that wrote nothing leaves the undo of the save before it on offer; one whose new state is
// in place leaves none, since the file is no longer the one that save left.
TEST_P(ContainerRewriteFaults, LeaveTheUndoOfTheSaveBeforeWhereTheyWroteNothing)
{
    const RewriteFault& fault = GetParam();
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    state.setFieldText(0, "8");
    takeCalls();
    failCall(fault.call, fault.nth, EIO);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Failed);
    takeCalls();
    if (fault.newStateInPlace) {
        EXPECT_FALSE(state.canUndoSave());
        return;
    }
    ASSERT_TRUE(state.canUndoSave());
    const Outcome undone = state.undoSave();
    EXPECT_EQ(undone.kind, Outcome::Kind::Done) << undone.message;
    EXPECT_EQ(readFile(path), old);
}

// The edits of a save that wrote nothing stay out of the next save: a cheat disarmed since writes
// nothing into it, as if the failed save had never been.
TEST_P(ContainerRewriteFaults, LeaveNoEditOfTheirsForTheNextSave)
{
    const RewriteFault& fault = GetParam();
    failCall(fault.call, fault.nth, EIO);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Failed);
    takeCalls();
    if (fault.newStateInPlace)
        return;  // the next save starts from the new state, which is in the file
    state.toggle(0);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);

    const std::string fresh = dir.file("fresh.state");
    writeFile(fresh, old);
    EditorState never{gameEditor("Snes2")};
    ASSERT_EQ(never.load(fresh).kind, Outcome::Kind::Done);
    never.setFieldText(0, "9");
    ASSERT_EQ(never.save().kind, Outcome::Kind::Done);
    takeCalls();
    const auto workRam = [](const std::string& file) {
        ContainerState decoded = decodeContainer(readFile(file));
        return Bytes(decoded.workRam().begin(), decoded.workRam().end());
    };
    EXPECT_TRUE(workRam(path) == workRam(fresh));
}

// GoogleTest takes the fault's name into the test's name, so it must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(EveryCall, ContainerRewriteFaults, ::testing::ValuesIn(rewriteFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The emulator saves over the state while a save is on its way (here, as the new file is flushed):
// its newer state stays, with fine times and with coarse ones, where only the bytes tell.
class EmulatorSavesMeanwhile : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // Set before the load, so the load already works under the same clock as the save.
        countTimesCoarsely(GetParam());
        writeFile(path, old);
        ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
        state.setFieldText(0, "9");
        newer[newer.size() / 2] ^= 0x01;  // the same length, another state
    }
    // The setting isn't the fixture's own and would otherwise carry over into later tests.
    void TearDown() override { countTimesCoarsely(false); }

    void emulatorSavesAtTheNextFlush()
    {
        // With an error of 0 the flush isn't made to fail; the hook uses it as the moment to write
        // the emulator's state, before the new file takes its place.
        failCall(FileCall::Flush, 1, 0, [this] { writeFile(path, newer); });
    }

    TempDir dir;
    const std::string path = dir.file("game.state");
    const Bytes old = fixtureBytes("retroarch-bsnes-mercury.state");
    Bytes newer = old;
    EditorState state{gameEditor("Snes2")};
};

TEST_P(EmulatorSavesMeanwhile, TheSaveKeepsTheEmulatorsNewerState)
{
    emulatorSavesAtTheNextFlush();
    const Outcome saved = state.save();
    takeCalls();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message, "Could not write to \"" + path + "\": the emulator or another program saved into it "
                             "while this save ran, and its newer state stays as it is; load it again to edit that. "
                             "Nothing was written.");
    EXPECT_TRUE(readFile(path) == newer);
    EXPECT_FALSE(state.canUndoSave());
}

TEST_P(EmulatorSavesMeanwhile, TheUndoKeepsTheEmulatorsNewerState)
{
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    // The undo expects the saved bytes, so the emulator's state is made from those, one bit away
    // and of the same length.
    newer = readFile(path);
    newer[newer.size() / 2] ^= 0x01;
    emulatorSavesAtTheNextFlush();
    const Outcome undone = state.undoSave();
    takeCalls();
    EXPECT_EQ(undone.kind, Outcome::Kind::Failed);
    EXPECT_NE(undone.message.find("saved into it while this save ran"), std::string::npos) << undone.message;
    EXPECT_TRUE(readFile(path) == newer);
}

// The emulator saves over the state after the editor's save: its newer state stays also where it
// came within the same step of coarse times, which leaves the file's times as the save left them.
TEST_P(EmulatorSavesMeanwhile, TheUndoKeepsAStateTheEmulatorSavedSince)
{
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    newer = readFile(path);
    newer[newer.size() / 2] ^= 0x01;
    waitForTheClockToMove();
    writeFile(path, newer);
    const Outcome undone = state.undoSave();
    takeCalls();
    EXPECT_EQ(undone.kind, Outcome::Kind::Failed);
    EXPECT_EQ(undone.message, "Could not undo the save into \"" + path + "\": the file has changed since (the "
                              "emulator or another window saved into it). Nothing was written.");
    EXPECT_TRUE(readFile(path) == newer);
    EXPECT_FALSE(state.canUndoSave());
}

INSTANTIATE_TEST_SUITE_P(Times, EmulatorSavesMeanwhile, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Coarse" : "Fine"; });

// A save after the emulator saved over the loaded state edits the emulator's newer state, never
// the one the load decoded.
TEST(ContainerRewrite, EditsTheStateTheEmulatorSavedAfterTheLoad)
{
    TempDir dir;
    const std::string path = dir.file("game.fc0");
    const Bytes old = fixtureBytes("fceux.fc0");
    writeFile(path, old);
    EditorState state(gameEditor("Nes1"));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    ContainerState newer = decodeContainer(old);
    newer.workRam()[0x100] = 0x77;  // no field or cheat of the game writes there
    writeFile(path, encodeContainer(newer));
    state.setFieldText(0, "9");
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    ContainerState saved = decodeContainer(readFile(path));
    // The marker shows that the save began from the file's present bytes; the next line shows that
    // the edit went into them too.
    EXPECT_EQ(saved.workRam()[0x100], 0x77);
    EXPECT_EQ(saved.workRam()[0x3F], 9);
}

// A state that another program wrote over with other bytes since the load is not written into.
TEST(ContainerRewrite, AStateThatAnotherProgramWroteOverIsNotWrittenInto)
{
    TempDir dir;
    const std::string path = dir.file("game.fc0");
    writeFile(path, fixtureBytes("fceux.fc0"));
    EditorState state(gameEditor("Nes1"));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    const Bytes other(0x2800, 0);
    writeFile(path, other);
    state.setFieldText(0, "9");
    const Outcome saved = state.save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message, "\"" + path + "\" is no longer a save state of FCEUX (another program wrote over "
                             "it). Nothing was written.");
    EXPECT_TRUE(readFile(path) == other);
    EXPECT_FALSE(state.canUndoSave());
}

// An emulator's state put in the place of a plain one since the load is not written into.
TEST(PlainSave, AnEmulatorsStatePutInItsPlaceIsNotWrittenInto)
{
    TempDir dir;
    const std::string path = dir.file("game.sta");
    writeFile(path, Bytes(0x2800, 0));
    EditorState state(gameEditor("Nes1"));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    const Bytes container = fixtureBytes("retroarch-nestopia.state");
    writeFile(path, container);
    state.setFieldText(0, "9");
    const Outcome saved = state.save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message, "Could not write to \"" + path + "\": another program put an emulator's save state in "
                             "its place since it was loaded; load it again to edit that");
    EXPECT_TRUE(readFile(path) == container);
}

// On coarse times an emulator's state of the same length, written into the plain file, leaves the
// file's identity as the load found it; what the file begins with shows the state.
TEST(PlainSave, AnEmulatorsStateOfTheSameLengthIsNotWrittenIntoOnCoarseTimes)
{
    struct CoarseTimes {
        CoarseTimes() { countTimesCoarsely(true); }
        ~CoarseTimes() { countTimesCoarsely(false); }
    } coarse;
    TempDir dir;
    const std::string path = dir.file("game.sta");
    const Bytes container = fixtureBytes("fceumm-core.fcs");  // longer than Korvalla 1's offset, 0x203F
    writeFile(path, Bytes(container.size(), 0));
    EditorState state(gameEditor("Nes1"));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    writeFile(path, container);
    state.setFieldText(0, "9");
    const Outcome saved = state.save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message, "Could not write to \"" + path + "\": another program put an emulator's save state in "
                             "its place since it was loaded; load it again to edit that");
    EXPECT_TRUE(readFile(path) == container);
}

TEST(ContainerRewrite, KeepsTheOldFilesPermissions)
{
    if (!namesAreBytes())
        GTEST_SKIP() << "permission bits are Linux's";
    TempDir dir;
    const std::string path = dir.file("game.fc0");
    writeFile(path, fixtureBytes("fceux.fc0"));
    std::filesystem::permissions(platformPath(path), std::filesystem::perms(0640));
    EditorState state(gameEditor("Nes1"));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    EXPECT_EQ(std::filesystem::status(platformPath(path)).permissions(), std::filesystem::perms(0640));
    // The bit that makes a folder's files share its group, kept as the permissions are.
    std::filesystem::permissions(platformPath(path), std::filesystem::perms(02640));
    state.setFieldText(0, "9");
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    EXPECT_EQ(std::filesystem::status(platformPath(path)).permissions(), std::filesystem::perms(02640));
}

// An undo does not make again, empty, a state that went away since its save.
TEST(ContainerRewrite, TheUndoDoesNotMakeAgainAStateThatWentAway)
{
    TempDir dir;
    const std::string path = dir.file("game.fc0");
    writeFile(path, fixtureBytes("fceux.fc0"));
    EditorState state(gameEditor("Nes1"));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    state.setFieldText(0, "9");
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    std::filesystem::remove(platformPath(path));
    const Outcome undone = state.undoSave();
    EXPECT_EQ(undone.kind, Outcome::Kind::Failed);
    EXPECT_EQ(undone.message, "Could not open \"" + path + "\": No such file or directory. The save was not undone.");
    EXPECT_FALSE(std::filesystem::exists(platformPath(path)));
}

// 64 MiB and a byte: longer than any emulator's state, which is read whole to be edited. The tests'
// files of that length are sparse, and take no room on the disk.
constexpr Offset longerThanAnyState = (64 << 20) + 1;

// The first `size` bytes of the file at `path`, read past the engine's file calls.
Bytes startOf(const std::string& path, std::size_t size)
{
    std::ifstream in(platformPath(path), std::ios::binary);
    Bytes bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// A file that begins as an emulator's state (a whole FCEUX state here, then 64 MiB of zeros) but is
// longer than any is refused by its length: only its first block is read, to tell what it is.
TEST(LongerThanAnyState, IsRefusedByTheLoadAfterItsFirstBlock)
{
    TempDir dir;
    const std::string path = dir.file("huge.fc0");
    writeFile(path, fixtureBytes("fceux.fc0"));
    std::filesystem::resize_file(platformPath(path), longerThanAnyState);
    EditorState state(gameEditor("Nes1"));
    takeCalls();
    takeBytesRead();
    const Outcome loaded = state.load(path);
    takeCalls();
    EXPECT_EQ(loaded.kind, Outcome::Kind::Failed);
    EXPECT_EQ(loaded.message, "\"" + path + "\" is larger than any emulator's save state (67108865 bytes).");
    EXPECT_LE(takeBytesRead(), SaveStateFile::blockSize) << "the file was read further than its first block";
    EXPECT_TRUE(state.currentPath().empty());
}

// A file of the longest length is read whole and rewritten: a Nestopia state, then zeros that are
// no part of it (which Nestopia keeps as they are).
TEST(LongerThanAnyState, AFileOfTheLongestLengthIsEdited)
{
    TempDir dir;
    const std::string path = dir.file("long.nst");
    writeFile(path, fixtureBytes("nestopia-core.nst"));
    std::filesystem::resize_file(platformPath(path), longerThanAnyState - 1);
    EditorState state(gameEditor("Nes1"));
    const Outcome loaded = state.load(path);
    ASSERT_EQ(loaded.kind, Outcome::Kind::Done) << loaded.message;
    state.setFieldText(0, "9");
    const Outcome saved = state.save();
    ASSERT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
    EXPECT_EQ(std::filesystem::file_size(platformPath(path)), longerThanAnyState - 1);
    EditorState again(gameEditor("Nes1"));
    ASSERT_EQ(again.load(path).kind, Outcome::Kind::Done);
    EXPECT_EQ(again.fieldText(0), "9");
}

// A state that another program lengthened past any state's length since its load: the save refuses
// it by its length, without reading any of it, and writes nothing.
TEST(LongerThanAnyState, IsRefusedBySaveWhenTheLoadedStateGrewPastIt)
{
    TempDir dir;
    const std::string path = dir.file("game.fc0");
    const Bytes loadedState = fixtureBytes("fceux.fc0");
    writeFile(path, loadedState);
    EditorState state(gameEditor("Nes1"));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    state.setFieldText(0, "9");
    std::filesystem::resize_file(platformPath(path), longerThanAnyState);
    takeCalls();
    takeBytesRead();
    const Outcome saved = state.save();
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"open", "identity", "close"}));
    EXPECT_EQ(takeBytesRead(), 0u) << "the file was read";
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message,
              "\"" + path + "\" is larger than any emulator's save state (67108865 bytes). Nothing was written.");
    EXPECT_EQ(std::filesystem::file_size(platformPath(path)), longerThanAnyState);
    EXPECT_TRUE(startOf(path, loadedState.size()) == loadedState);
    EXPECT_FALSE(state.canUndoSave());
}

}  // namespace
}  // namespace korvalla
