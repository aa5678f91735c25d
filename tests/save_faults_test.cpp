// The engine against a system that fails under it: faults injected at its file calls.
#include "core/editor_state.h"
#include "games/game_editors.h"
#include "tests/file_faults.h"
#include "tests/two_group_save.h"

#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

#include <algorithm>

using namespace korvalla;
using namespace korvalla::testing;

namespace {

const std::string stopped = ". The save stopped there; the changes made before it are already in the file.";
const std::string mayHaveStopped =
    ". The save stopped there; the changes made before it may already be in the file.";

class SaveFaultTest : public TwoGroupSaveTest {
protected:
    void SetUp() override
    {
        TwoGroupSaveTest::SetUp();
        takeCalls();
    }
};

// Each run's old bytes are read just before it is written, each group that wrote is flushed before
// its close, the file is looked at twice per save (before the first write, to refuse anything but a
// file, and after the last flush), and a load only looks and reads.
TEST_F(SaveFaultTest, ASaveMakesOnlyTheCallsItNeeds)
{
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{
                               "open", "identity", "read", "write", "read", "write", "flush", "close",
                               "open", "read", "write", "flush", "identity", "close"}));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"open", "identity", "read", "close"}))
        << "the file ends inside the block read: its end is known from the look, not read again";
}

TEST(SaveFaultLength, TheLengthIsLearntOnlyWhereARunReachesPastTheEnd)
{
    TempDir dir;
    const std::string path = dir.file("state.sav");
    writeFile(path, patternBytes(0x11));  // ends inside the cheat's second run
    EditorState state(twoGroups);
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    state.toggle(0);
    state.setFieldText(0, "9");
    takeCalls();
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{
                               "open", "identity", "read", "write", "read", "write", "flush", "close",
                               "open", "read", "identity", "write", "flush", "identity", "close"}));
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Done);
    EXPECT_EQ(readFile(path), patternBytes(0x11));
}

struct Fault {
    const char* name;
    FileCall call;
    int nth;
    int error;
    std::string message;  // "" when the save is done; "P" stands for the path
    Changes inFile;
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class SaveFaults : public SaveFaultTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(SaveFaults, AreReportedWithThePathAndWhetherTheFileChanged)
{
    const Fault& fault = GetParam();
    failCall(fault.call, fault.nth, fault.error);
    const Outcome outcome = state.save();
    takeCalls();

    std::string expected = fault.message;
    if (const auto at = expected.find("\"P\""); at != std::string::npos)
        expected.replace(at, 3, "\"" + path + "\"");
    EXPECT_EQ(outcome.kind, expected.empty() ? Outcome::Kind::Done : Outcome::Kind::Failed);
    EXPECT_EQ(outcome.message, expected);
    EXPECT_EQ(readFile(path), changed(fault.inFile));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveFaults,
    ::testing::Values(
        Fault{"FirstWriteOfTheFirstGroup", FileCall::Write, 1, EIO,
              "Could not write to \"P\": Input/output error", {}},
        Fault{"SecondWriteOfTheFirstGroup", FileCall::Write, 2, EIO,
              "Could not write to \"P\": Input/output error" + mayHaveStopped, {{0x04, 0x11}, {0x05, 0x11}}},
        Fault{"ReadAfterTheFirstWriteOfAGroup", FileCall::Read, 2, EIO,
              "Could not read from \"P\": Input/output error" + mayHaveStopped, {{0x04, 0x11}, {0x05, 0x11}}},
        Fault{"FlushOfTheFirstGroup", FileCall::Flush, 1, ENOSPC,
              "Could not write to \"P\": No space left on device" + mayHaveStopped, cheatGroup},
        Fault{"CloseOfTheFirstGroup", FileCall::Close, 1, EIO,
              "Could not close \"P\": Input/output error" + mayHaveStopped, cheatGroup},
        Fault{"OpenOfTheFieldGroup", FileCall::Open, 2, EACCES,
              "Could not open \"P\": Permission denied" + stopped, cheatGroup},
        Fault{"WriteOfTheFieldGroup", FileCall::Write, 3, ENOSPC,
              "Could not write to \"P\": No space left on device" + stopped, cheatGroup},
        Fault{"FlushOfTheFieldGroup", FileCall::Flush, 2, EIO,
              "Could not write to \"P\": Input/output error" + mayHaveStopped, bothGroups},
        Fault{"IdentityBeforeTheFirstWrite", FileCall::Identity, 1, EIO,
              "Could not read from \"P\": Input/output error", {}},
        // The save is on the disk; only its undo is not offered.
        Fault{"IdentityAfterTheLastFlush", FileCall::Identity, 2, EIO, "", bothGroups}),
    [](const auto& info) { return std::string(info.param.name); });

class UndoAfterFault : public SaveFaultTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(UndoAfterFault, PutsBackTheGroupsThatTheSaveWrote)
{
    const Fault& fault = GetParam();
    failCall(fault.call, fault.nth, fault.error);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Failed);
    takeCalls();
    ASSERT_EQ(readFile(path), changed(fault.inFile));
    ASSERT_TRUE(state.canUndoSave());

    const Outcome undone = state.undoSave();
    EXPECT_EQ(undone.kind, Outcome::Kind::Done) << undone.message;
    EXPECT_EQ(readFile(path), patternBytes(0x30));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UndoAfterFault,
    ::testing::Values(
        Fault{"SecondWriteOfTheFirstGroup", FileCall::Write, 2, EIO, "", {{0x04, 0x11}, {0x05, 0x11}}},
        Fault{"ReadAfterTheFirstWriteOfAGroup", FileCall::Read, 2, EIO, "", {{0x04, 0x11}, {0x05, 0x11}}},
        Fault{"CloseOfTheFirstGroup", FileCall::Close, 1, EIO, "", cheatGroup},
        Fault{"OpenOfTheFieldGroup", FileCall::Open, 2, EACCES, "", cheatGroup},
        Fault{"FlushOfTheFieldGroup", FileCall::Flush, 2, EIO, "", bothGroups}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveFaultTest, ASaveThatWroteNothingKeepsTheUndoOfTheSaveBefore)
{
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    state.toggle(0);
    state.setFieldText(0, "7");
    failCall(FileCall::Write, 1, ENOSPC);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Failed);
    takeCalls();
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Done);
    EXPECT_EQ(readFile(path), patternBytes(0x30));
}

TEST_F(SaveFaultTest, AnUndoThatFailsStaysOnOfferAndFinishesWhenTriedAgain)
{
    const std::string failed = "Could not write to \"" + path + "\": No space left on device";
    const std::vector<std::pair<int, std::string>> failures{
        {1, failed + ". The save was not undone."},
        {2, failed + ". Part of the save may already be undone; Undo Save puts back the rest when tried again."},
        {3, failed + ". Part of the save may already be undone; Undo Save puts back the rest when tried again."},
    };
    for (const auto& [nth, message] : failures) {
        SCOPED_TRACE("failing write " + std::to_string(nth));
        ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
        takeCalls();
        // As on a full btrfs, the refused write still moves the file's time.
        failCall(FileCall::Write, nth, ENOSPC, [&] {
            std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(3));
        });
        const Outcome outcome = state.undoSave();
        takeCalls();
        EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
        EXPECT_EQ(outcome.message, message);
        ASSERT_TRUE(state.canUndoSave());

        const Outcome retried = state.undoSave();
        EXPECT_EQ(retried.kind, Outcome::Kind::Done) << retried.message;
        EXPECT_EQ(readFile(path), patternBytes(0x30));
    }
}

// A read that gives nothing inside the length the file had (another program cut it meanwhile) ends
// the reading: the load and the save go on, and nothing is read again and again.
TEST_F(SaveFaultTest, AReadThatGivesNothingInsideTheFileEndsTheReading)
{
    EditorState again(twoGroups);
    failCall(FileCall::Read, 1, readsNothing);
    const Outcome loaded = again.load(path);
    const std::vector<std::string> calls = takeCalls();
    EXPECT_EQ(loaded.kind, Outcome::Kind::Done) << loaded.message;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "read"), 1);
    failCall(FileCall::Read, 1, readsNothing);
    const Outcome saved = state.save();
    const std::vector<std::string> saveCalls = takeCalls();
    EXPECT_LT(std::count(saveCalls.begin(), saveCalls.end(), "read"), 4) << saved.message;
}

// A file of 0x10 bytes that a save lengthened to 0x21, whose undo cuts it back.
class LengthenedBySave : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(path, patternBytes(0x10));
        ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
        state.toggle(0);
        state.setFieldText(0, "9");
        ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    }

    TempDir dir;
    const std::string path = dir.file("short.sav");
    EditorState state{twoGroups};
};

// An undo whose cut back to the old length fails is not done: it says so, stays on offer, and the
// retry cuts the file back.
TEST_F(LengthenedBySave, AFailedCutLeavesTheUndoOnOffer)
{
    ASSERT_EQ(readFile(path).size(), 0x21u);
    takeCalls();
    failCall(FileCall::Cut, 1, EIO);
    const Outcome outcome = state.undoSave();
    takeCalls();
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_EQ(outcome.message.rfind("Could not write to \"" + path + "\": Input/output error. Part of the save", 0), 0u)
        << outcome.message;
    ASSERT_TRUE(state.canUndoSave());
    const Outcome retried = state.undoSave();
    EXPECT_EQ(retried.kind, Outcome::Kind::Done) << retried.message;
    EXPECT_TRUE(readFile(path) == patternBytes(0x10));
}

// An undo that cut the file back to its old length and then failed to flush is finished by the
// retry: the bytes past the old end are done, and a file at exactly its old length is no change.
TEST_F(LengthenedBySave, ARetryAfterTheCutFinishesAtTheOldLength)
{
    takeCalls();
    failCall(FileCall::Flush, 1, EIO);
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Failed);
    takeCalls();
    ASSERT_EQ(readFile(path).size(), 0x10u);
    ASSERT_TRUE(state.canUndoSave());
    const Outcome retried = state.undoSave();
    EXPECT_EQ(retried.kind, Outcome::Kind::Done) << retried.message;
    EXPECT_TRUE(readFile(path) == patternBytes(0x10));
}

// A file of 4 bytes, all of whose saved bytes lay past its end: the undo only cuts it back, and that
// cut is flushed like any write, its failure said.
TEST(SaveFaultCut, AnUndoThatOnlyCutsTheFileFlushesTheCut)
{
    TempDir dir;
    const std::string path = dir.file("short.sav");
    writeFile(path, patternBytes(0x04));
    EditorState state(twoGroups);
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    state.toggle(0);
    state.setFieldText(0, "9");
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    ASSERT_EQ(readFile(path).size(), 0x21u);
    takeCalls();
    failCall(FileCall::Flush, 1, EIO);
    const Outcome outcome = state.undoSave();
    takeCalls();
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_EQ(outcome.message, "Could not write to \"" + path + "\": Input/output error. Part of the save may "
                               "already be undone; Undo Save puts back the rest when tried again.");
    ASSERT_TRUE(state.canUndoSave());
    const Outcome retried = state.undoSave();
    EXPECT_EQ(retried.kind, Outcome::Kind::Done) << retried.message;
    EXPECT_TRUE(readFile(path) == patternBytes(0x04));
}

// Without knowing what the save left, a later change by another program could not be told from
// the save's own: such a save offers no undo.
TEST_F(SaveFaultTest, ASaveWhoseFileCannotBeLookedAtAfterwardsOffersNoUndo)
{
    failCall(FileCall::Identity, 2, EIO);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    takeCalls();
    EXPECT_FALSE(state.canUndoSave());
}

// An undo that failed part-way and whose file cannot then be read to learn what it put back cannot
// be finished later: it says so, promises no retry, and is no longer offered.
TEST_F(SaveFaultTest, APartWayUndoWhoseFileCannotBeReadAfterwardsIsNoLongerOffered)
{
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    takeCalls();
    failCall(FileCall::Write, 2, EIO);
    failCall(FileCall::Open, 2, EACCES);
    const Outcome outcome = state.undoSave();
    takeCalls();
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_EQ(outcome.message,
              "Could not write to \"" + path + "\": Input/output error. Part of the save may already be undone.");
    EXPECT_FALSE(state.canUndoSave());
}

struct PartWayUndo {
    const char* name;
    std::vector<std::pair<FileCall, int>> failing;  // each with EIO, the first a write of the undo
    bool coarseTimes;
    bool retryPutsBackTheRest;
};

void PrintTo(const PartWayUndo& undo, std::ostream* out) { *out << undo.name; }

class PartWayUndos : public SaveFaultTest, public ::testing::WithParamInterface<PartWayUndo> {
protected:
    void TearDown() override { countTimesCoarsely(false); }
};

// An undo that failed part-way promises that a retry puts back the rest only where it learnt what
// the file holds now: then the retry does, and otherwise the undo is no longer offered.
TEST_P(PartWayUndos, PromiseARetryOnlyWhereItFinishes)
{
    const PartWayUndo& undo = GetParam();
    countTimesCoarsely(undo.coarseTimes);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    takeCalls();
    for (const auto& [call, nth] : undo.failing)
        failCall(call, nth, EIO);
    const Outcome outcome = state.undoSave();
    takeCalls();
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_EQ(outcome.message, "Could not write to \"" + path + "\": Input/output error. Part of the save may "
                               "already be undone" +
                                   (undo.retryPutsBackTheRest ? "; Undo Save puts back the rest when tried again."
                                                              : "."));
    EXPECT_EQ(state.canUndoSave(), undo.retryPutsBackTheRest);
    if (state.canUndoSave()) {
        const Outcome retried = state.undoSave();
        EXPECT_EQ(retried.kind, Outcome::Kind::Done) << retried.message;
        EXPECT_EQ(readFile(path), patternBytes(0x30));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PartWayUndos,
    ::testing::Values(
        PartWayUndo{"AWriteFails", {{FileCall::Write, 2}}, false, true},
        PartWayUndo{"AWriteFailsOnCoarseTimes", {{FileCall::Write, 2}}, true, true},
        PartWayUndo{"TheFlushFails", {{FileCall::Flush, 1}}, false, true},
        // What the failed undo then reads to learn what it put back: the file's look, its bytes, and
        // on coarse times the whole file for its digest.
        PartWayUndo{"AndTheFileCannotBeLookedAtAfterwards", {{FileCall::Write, 2}, {FileCall::Identity, 2}}, false,
                    false},
        PartWayUndo{"AndTheFileCannotBeReadAfterwards", {{FileCall::Write, 2}, {FileCall::Read, 2}}, false, false},
        PartWayUndo{"AndTheFileCannotBeReadWholeAfterwards", {{FileCall::Write, 2}, {FileCall::Read, 3}}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveFaultTest, AnUndoThatFailedPartWayIsRefusedWhenTheFileChangesBeforeItsRetry)
{
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    failCall(FileCall::Write, 2, EIO);
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Failed);
    takeCalls();
    Bytes changedMeanwhile = readFile(path);
    changedMeanwhile[0x2F] ^= 0xFF;
    waitForTheClockToMove();
    writeFile(path, changedMeanwhile);

    const Outcome retried = state.undoSave();
    EXPECT_EQ(retried.kind, Outcome::Kind::Failed);
    EXPECT_EQ(readFile(path), changedMeanwhile);
}

// An undo that failed before it looked at the file (here, as it opened it) learns nothing from its
// failure: when tried again it still refuses a file that the emulator saved into since the save.
TEST_F(SaveFaultTest, AnUndoThatFailedBeforeItsCheckStillRefusesAFileChangedSinceTheSave)
{
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    Bytes emulatorsWrite = readFile(path);
    emulatorsWrite[0x2F] ^= 0xFF;  // a byte the save did not write
    waitForTheClockToMove();
    writeFile(path, emulatorsWrite);
    takeCalls();
    failCall(FileCall::Open, 1, EIO);
    const Outcome outcome = state.undoSave();
    takeCalls();
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_EQ(outcome.message, "Could not open \"" + path + "\": Input/output error. The save was not undone.");
    ASSERT_TRUE(state.canUndoSave());

    const Outcome retried = state.undoSave();
    EXPECT_EQ(retried.kind, Outcome::Kind::Failed);
    EXPECT_EQ(retried.message, "Could not undo the save into \"" + path + "\": the file has changed since (the "
                               "emulator or another window saved into it). Nothing was written.");
    EXPECT_EQ(readFile(path), emulatorsWrite);
}

TEST_F(SaveFaultTest, ASaveDoesNotMakeAgainAFileThatWentAwaySinceTheLoad)
{
    std::filesystem::remove(path);
    const Outcome outcome = state.save();
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_EQ(outcome.message, "Could not open \"" + path + "\": No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(state.canUndoSave());
}

// A disk that turned read-only part-way through a save still lets the undo know the file.
TEST_F(SaveFaultTest, AfterAFailedSaveTheFileIsLookedAtWithoutAskingToWrite)
{
    failCall(FileCall::Flush, 2, EIO);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Failed);
    const std::vector<std::string> calls = takeCalls();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"open to read", "identity", "close"}));
    EXPECT_TRUE(state.canUndoSave());
}

// As after a save, an undo that failed part-way looks at the file without asking to write, so that
// its retry is offered on a disk that turned read-only.
TEST_F(SaveFaultTest, AfterAPartWayUndoTheFileIsLookedAtWithoutAskingToWrite)
{
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    takeCalls();
    failCall(FileCall::Write, 2, EIO);
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Failed);
    const std::vector<std::string> calls = takeCalls();
    const auto failedWrite = std::find(calls.rbegin(), calls.rend(), "write").base();
    const auto opening = std::find_if(failedWrite, calls.end(), [](const std::string& call) { return call.starts_with("open"); });
    ASSERT_NE(opening, calls.end());
    EXPECT_EQ(*opening, "open to read");
    EXPECT_TRUE(state.canUndoSave());
}

// On exFAT and FAT a write in the same step of the clock leaves the file's times as they were, so
// the undo also compares what the file holds.
TEST_F(SaveFaultTest, AnUndoSeesAWriteThatTheFileTimesDoNotShow)
{
    struct CoarseTimes {
        CoarseTimes() { countTimesCoarsely(true); }
        ~CoarseTimes() { countTimesCoarsely(false); }
    } coarse;

    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Done) << "an unchanged file takes the undo";
    ASSERT_EQ(readFile(path), patternBytes(0x30));

    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    Bytes emulatorsWrite = readFile(path);
    emulatorsWrite[0x2F] ^= 0xFF;  // a byte the save did not write
    writeFile(path, emulatorsWrite);
    const Outcome outcome = state.undoSave();
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_EQ(readFile(path), emulatorsWrite);
    EXPECT_FALSE(state.canUndoSave());
}

// A state without write permission, with the read-only attribute or on a read-only disk loads to be
// looked at; its save then says why it writes nothing.
TEST(ReadOnlyFile, LoadsAndItsSaveSaysItCanOnlyBeRead)
{
    for (const int refusal : {EACCES, EROFS, EPERM}) {
        SCOPED_TRACE(std::strerror(refusal));
        TempDir dir;
        const std::string path = dir.file("state.sav");
        writeFile(path, patternBytes(0x30));
        EditorState state(twoGroups);
        takeCalls();
        failCall(FileCall::Open, 1, refusal);
        ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
        EXPECT_EQ(takeCalls().at(1), "open to read");
        EXPECT_EQ(state.fieldText(0), std::to_string(patternBytes(0x30)[0x20]));

        state.toggle(0);
        failCall(FileCall::Open, 1, refusal);
        const Outcome outcome = state.save();
        EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
        EXPECT_EQ(outcome.message, "\"" + path + "\" can only be read, so nothing was written (Could not open \"" +
                                       path + "\": " + std::strerror(refusal) + ").");
        EXPECT_EQ(readFile(path), patternBytes(0x30));
        EXPECT_FALSE(state.canUndoSave());
    }
}

TEST_F(SaveFaultTest, AnUndoIsOneFlushedGroup)
{
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    takeCalls();
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Done);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"open", "identity", "read", "write", "write",
                                                     "write", "flush", "close"}));
}

// The old bytes of a run that crosses from one block into the next come in one read.
TEST(SaveFaultUndo, AnUndoReadsARegionAcrossBlocksOnce)
{
    const EditorDefinition crossing{.id = "Crossing", .caption = "Crossing",
                                    .cheats = {{"Across", {{fill(0x1F0, 0x20, 1)}}}}};
    TempDir dir;
    const std::string path = dir.file("state.sav");
    writeFile(path, patternBytes(0x400));
    EditorState state(crossing);
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    state.toggle(0);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    takeCalls();
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Done);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"open", "identity", "read", "write", "flush", "close"}));
    EXPECT_EQ(readFile(path), patternBytes(0x400));
}

TEST(SaveFaultOrder, ThirteenHeartsWritesItsFirstGroupFirst)
{
    TempDir dir;
    const std::string path = dir.file("super2.zs1");
    writeFile(path, patternBytes(0x1100));
    EditorState state(gameEditor("Snes2"));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    state.toggle(6);  // "13 Hearts": 0xD31, then 0xD2D in an opening of its own
    takeCalls();
    failCall(FileCall::Open, 2, EACCES);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Failed);
    takeCalls();
    Bytes expected = patternBytes(0x1100);
    expected[0xD31] = 0xD0;
    EXPECT_EQ(readFile(path), expected);
}

}  // namespace
