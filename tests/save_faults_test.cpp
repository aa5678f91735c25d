// The engine against a system that fails under it: faults injected at its system calls, a
// file-size limit, and a lease held by another process.
#include "core/editor_state.h"
#include "games/snes_editors.h"
#include "tests/system_faults.h"
#include "tests/test_files.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvalla;
using namespace korvalla::testing;

namespace {

using Changes = std::vector<std::pair<Offset, Byte>>;

// A save of two groups, the first of two runs: the cheat's, then the field's.
const EditorDefinition twoGroups{
    .id = "Test",
    .caption = "Test Editor",
    .fields = {{"Value", "Text1", 0x20}},
    .cheats = {{"Split", "Command2", {{fill(0x04, 2, 0x11), fill(0x10, 2, 0x22)}}}},
};
const Changes cheatGroup{{0x04, 0x11}, {0x05, 0x11}, {0x10, 0x22}, {0x11, 0x22}};
const Changes bothGroups{{0x04, 0x11}, {0x05, 0x11}, {0x10, 0x22}, {0x11, 0x22}, {0x20, 9}};

const std::string stopped = ". The save stopped there; the changes made before it are already in the file.";
const std::string mayHaveStopped =
    ". The save stopped there; the changes made before it may already be in the file.";

class SaveFaultTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("state.sav");
    EditorState state{twoGroups};

    void SetUp() override
    {
        writeFile(path, patternBytes(0x30));
        ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
        state.toggle(0);
        state.setFieldText(0, "9");
        takeCalls();
    }

    Bytes changed(const Changes& changes) const
    {
        Bytes bytes = patternBytes(0x30);
        for (const auto& [offset, value] : changes)
            bytes[offset] = value;
        return bytes;
    }
};

// Each run's old bytes are read just before it is written, each group that wrote is flushed before
// its close, the file is looked at once per save, after the last flush, and a load only reads.
TEST_F(SaveFaultTest, ASaveMakesOnlyTheCallsItNeeds)
{
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{
                               "open", "pread", "pwrite", "pread", "pwrite", "fdatasync", "close",
                               "open", "pread", "pwrite", "fdatasync", "fstat", "close"}));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"open", "pread", "fstat", "close"}))
        << "the file ends inside the block read: its end is learnt once, not read again";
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
                               "open", "pread", "pwrite", "pread", "fstat", "pwrite", "fdatasync", "close",
                               "open", "pread", "fstat", "pwrite", "fdatasync", "fstat", "close"}));
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Done);
    EXPECT_EQ(readFile(path), patternBytes(0x11));
}

struct Fault {
    const char* name;
    SystemCall call;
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
        Fault{"FirstWriteOfTheFirstGroup", SystemCall::Pwrite, 1, EIO,
              "Could not write to \"P\": Input/output error", {}},
        Fault{"SecondWriteOfTheFirstGroup", SystemCall::Pwrite, 2, EIO,
              "Could not write to \"P\": Input/output error" + mayHaveStopped, {{0x04, 0x11}, {0x05, 0x11}}},
        Fault{"ReadAfterTheFirstWriteOfAGroup", SystemCall::Pread, 2, EIO,
              "Could not read from \"P\": Input/output error" + mayHaveStopped, {{0x04, 0x11}, {0x05, 0x11}}},
        Fault{"FlushOfTheFirstGroup", SystemCall::Fdatasync, 1, ENOSPC,
              "Could not write to \"P\": No space left on device" + mayHaveStopped, cheatGroup},
        Fault{"CloseOfTheFirstGroup", SystemCall::Close, 1, EIO,
              "Could not close \"P\": Input/output error" + mayHaveStopped, cheatGroup},
        Fault{"OpenOfTheFieldGroup", SystemCall::Open, 2, EACCES,
              "Could not open \"P\": Permission denied" + stopped, cheatGroup},
        Fault{"WriteOfTheFieldGroup", SystemCall::Pwrite, 3, ENOSPC,
              "Could not write to \"P\": No space left on device" + stopped, cheatGroup},
        Fault{"FlushOfTheFieldGroup", SystemCall::Fdatasync, 2, EIO,
              "Could not write to \"P\": Input/output error" + mayHaveStopped, bothGroups},
        Fault{"InterruptedOpen", SystemCall::Open, 1, EINTR, "", bothGroups},
        Fault{"InterruptedWrite", SystemCall::Pwrite, 1, EINTR, "", bothGroups},
        Fault{"InterruptedFlush", SystemCall::Fdatasync, 2, EINTR, "", bothGroups},
        Fault{"InterruptedClose", SystemCall::Close, 1, EINTR, "", bothGroups},
        Fault{"FileThatCannotBeFlushed", SystemCall::Fdatasync, 1, EINVAL, "", bothGroups}),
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
        Fault{"SecondWriteOfTheFirstGroup", SystemCall::Pwrite, 2, EIO, "", {{0x04, 0x11}, {0x05, 0x11}}},
        Fault{"ReadAfterTheFirstWriteOfAGroup", SystemCall::Pread, 2, EIO, "", {{0x04, 0x11}, {0x05, 0x11}}},
        Fault{"CloseOfTheFirstGroup", SystemCall::Close, 1, EIO, "", cheatGroup},
        Fault{"OpenOfTheFieldGroup", SystemCall::Open, 2, EACCES, "", cheatGroup},
        Fault{"FlushOfTheFieldGroup", SystemCall::Fdatasync, 2, EIO, "", bothGroups}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveFaultTest, ASaveThatWroteNothingKeepsTheUndoOfTheSaveBefore)
{
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    state.toggle(0);
    state.setFieldText(0, "7");
    failCall(SystemCall::Pwrite, 1, ENOSPC);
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
        failCall(SystemCall::Pwrite, nth, ENOSPC);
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

TEST_F(SaveFaultTest, AnUndoThatFailedPartWayIsRefusedWhenTheFileChangesBeforeItsRetry)
{
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    failCall(SystemCall::Pwrite, 2, EIO);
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

TEST_F(SaveFaultTest, AnUndoIsOneFlushedGroup)
{
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    takeCalls();
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Done);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"open", "fstat", "pread", "pwrite", "pwrite",
                                                     "pwrite", "fdatasync", "close"}));
}

TEST(SaveFaultOrder, ThirteenHeartsWritesItsFirstGroupFirst)
{
    TempDir dir;
    const std::string path = dir.file("super2.zs1");
    writeFile(path, patternBytes(0x1100));
    EditorState state(snesEditors().at(1));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    state.toggle(6);  // "13 Hearts": 0xD31, then 0xD2D in an opening of its own
    takeCalls();
    failCall(SystemCall::Open, 2, EACCES);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Failed);
    takeCalls();
    Bytes expected = patternBytes(0x1100);
    expected[0xD31] = 0xD0;
    EXPECT_EQ(readFile(path), expected);
}

TEST(SaveFaultLoad, AnInterruptedOpenIsRetried)
{
    TempDir dir;
    const std::string path = dir.file("state.sav");
    writeFile(path, Bytes(0x30, 42));
    EditorState state(twoGroups);
    takeCalls();
    failCall(SystemCall::Open, 1, EINTR);
    EXPECT_EQ(state.load(path).kind, Outcome::Kind::Done);
    EXPECT_EQ(state.fieldText(0), "42");
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"open", "open", "pread", "fstat", "close"}));
}

// Runs `work` in a child process and returns what it wrote to the pipe; the child must end with
// exit status 0 and not through a signal.
std::string inChild(const std::function<std::string()>& work)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const std::string said = work();
        [[maybe_unused]] const ssize_t put = ::write(pipeEnds[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return said;
}

TEST(FileSizeLimit, AGrowingSaveFailsWithAMessageInsteadOfKillingTheProgram)
{
    TempDir dir;
    const std::string path = dir.file("super2.zs1");
    writeFile(path, patternBytes(0x1000));
    const std::string said = inChild([&] {
        ignoreFileSizeLimitSignal();
        const rlimit limit{4200, 4200};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        EditorState state(snesEditors().at(1));
        state.load(path);
        state.toggle(0);  // "All Weapons": 0x105F..0x106C, across the limit at 4200 = 0x1068
        return state.save().message;
    });
    EXPECT_EQ(said, "Could not write to \"" + path + "\": File too large" + mayHaveStopped);
    const Bytes inFile = readFile(path);
    ASSERT_EQ(inFile.size(), 4200u);
    EXPECT_EQ(Bytes(inFile.begin() + 0x105F, inFile.end()), Bytes(9, 1));
}

TEST(Lease, AFileLeasedByAnotherProgramFailsAtOnceAsBusy)
{
    TempDir dir;
    const std::string path = dir.file("state.sav");
    writeFile(path, patternBytes(0x30));

    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        std::signal(SIGIO, SIG_IGN);  // the lease-break notice
        const int descriptor = ::open(path.c_str(), O_RDONLY);
        const char ok = ::fcntl(descriptor, F_SETLEASE, F_RDLCK) == 0 ? 'y' : 'n';
        [[maybe_unused]] const ssize_t put = ::write(ready[1], &ok, 1);
        char ignored;
        [[maybe_unused]] const ssize_t got = ::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char leased = 0;
    ASSERT_EQ(::read(ready[0], &leased, 1), 1);
    ASSERT_EQ(leased, 'y') << "the child could not take a lease on " << path;

    EditorState state(twoGroups);
    const auto started = std::chrono::steady_clock::now();
    const Outcome outcome = state.load(path);
    const auto waited = std::chrono::steady_clock::now() - started;
    ::close(release[1]);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);

    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_EQ(outcome.message, "Could not open \"" + path + "\": the file is busy in another program");
    EXPECT_LT(waited, std::chrono::seconds(10)) << "the load waited for the lease to break";
}

}  // namespace
