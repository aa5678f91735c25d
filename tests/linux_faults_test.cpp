// The engine on Linux only: the kernel's file-size limit and leases, a device that is always full,
// and the system calls behind the engine's file calls, made to fail through link-time wrapping.
#include "core/editor_state.h"
#include "games/game_editors.h"
#include "tests/fixture_states.h"
#include "tests/system_call_faults.h"
#include "tests/two_group_save.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvalla;
using namespace korvalla::testing;

namespace {

class SystemCallTest : public TwoGroupSaveTest {
protected:
    void SetUp() override
    {
        TwoGroupSaveTest::SetUp();
        takeCalls();
    }
};

TEST_F(SystemCallTest, EachFileCallIsOneSystemCall)
{
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{
                               "open", "fstat", "pread", "pwrite", "pread", "pwrite", "fdatasync", "close",
                               "open", "pread", "pwrite", "fdatasync", "fstat", "close"}));
    EXPECT_EQ(readFile(path), changed(bothGroups));
}

struct Retried {
    const char* name;
    SystemCall call;
    int nth;
    int error;
    std::vector<std::string> calls;
};

void PrintTo(const Retried& retried, std::ostream* out) { *out << retried.name; }

class RetriedCalls : public SystemCallTest, public ::testing::WithParamInterface<Retried> {};

TEST_P(RetriedCalls, AreMadeAgainOrTakenAsDoneAndTheSaveGoesThrough)
{
    const Retried& retried = GetParam();
    failCall(retried.call, retried.nth, retried.error);
    const Outcome outcome = state.save();
    EXPECT_EQ(outcome.kind, Outcome::Kind::Done) << outcome.message;
    EXPECT_EQ(takeCalls(), retried.calls);
    EXPECT_EQ(readFile(path), changed(bothGroups));
}

const std::vector<std::string> secondGroup{"open", "pread", "pwrite", "fdatasync", "fstat", "close"};

std::vector<std::string> then(std::vector<std::string> first, const std::vector<std::string>& rest)
{
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RetriedCalls,
    ::testing::Values(
        Retried{"InterruptedOpen", SystemCall::Open, 1, EINTR,
                then({"open", "open", "fstat", "pread", "pwrite", "pread", "pwrite", "fdatasync", "close"}, secondGroup)},
        Retried{"InterruptedWrite", SystemCall::Pwrite, 1, EINTR,
                then({"open", "fstat", "pread", "pwrite", "pwrite", "pread", "pwrite", "fdatasync", "close"}, secondGroup)},
        // A file opened without blocking that answers "try again" is made to block, once.
        Retried{"WriteThatWouldBlock", SystemCall::Pwrite, 1, EAGAIN,
                then({"open", "fstat", "pread", "pwrite", "fcntl", "pwrite", "pread", "pwrite", "fdatasync", "close"},
                     secondGroup)},
        Retried{"InterruptedFlush", SystemCall::Fdatasync, 1, EINTR,
                then({"open", "fstat", "pread", "pwrite", "pread", "pwrite", "fdatasync", "fdatasync", "close"}, secondGroup)},
        // Linux releases the descriptor whatever close says; closing it again could close another.
        Retried{"InterruptedClose", SystemCall::Close, 1, EINTR,
                then({"open", "fstat", "pread", "pwrite", "pread", "pwrite", "fdatasync", "close"}, secondGroup)},
        // Pipes and character devices cannot be synchronised and have nothing to flush.
        Retried{"FileThatCannotBeFlushed", SystemCall::Fdatasync, 1, EINVAL,
                then({"open", "fstat", "pread", "pwrite", "pread", "pwrite", "fdatasync", "close"}, secondGroup)}),
    [](const auto& info) { return std::string(info.param.name); });

struct Failed {
    const char* name;
    SystemCall call;
    int nth;
    int error;
    const char* reason;  // the system's words that the message must give
};

void PrintTo(const Failed& failed, std::ostream* out) { *out << failed.name; }

class FailedCalls : public SystemCallTest, public ::testing::WithParamInterface<Failed> {};

// A call that fails for good fails the save with the system's words, never "Saved!": a write or a
// flush that a failing or full disk refuses, and a close that reports a failed write-back. The
// file is not left open.
TEST_P(FailedCalls, FailTheSaveWithTheSystemsReason)
{
    const Failed& failed = GetParam();
    const std::size_t open = openFiles();
    failCall(failed.call, failed.nth, failed.error);
    const Outcome outcome = state.save();
    takeCalls();
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_NE(outcome.message.find(failed.reason), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find(path), std::string::npos) << outcome.message;
    EXPECT_EQ(openFiles(), open);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FailedCalls,
    ::testing::Values(Failed{"WriteOnAFullDisk", SystemCall::Pwrite, 2, ENOSPC, "No space left on device"},
                      Failed{"FlushOnAFailingDisk", SystemCall::Fdatasync, 1, EIO, "Input/output error"},
                      Failed{"FlushOnAFullDisk", SystemCall::Fdatasync, 2, ENOSPC, "No space left on device"},
                      Failed{"CloseAfterAFailedWriteBack", SystemCall::Close, 1, EIO, "Input/output error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FullDevice, AWriteThatTheDeviceRefusesFailsTheClose)
{
    const std::string path = "/dev/full";
    auto file = SaveStateFile::open(path);
    file.writeByte(0x104C, 9);
    try {
        file.close();
        FAIL() << "a write to /dev/full was reported as done";
    } catch (const SaveStateError& error) {
        EXPECT_STREQ(error.what(), "Could not write to \"/dev/full\": No space left on device");
    }
}

// A device or a pipe is never taken for a save state: writing into a disk or /dev/null would
// report a save that no file holds.
TEST(NotAFile, IsRefusedByTheLoadAndTheSaveWithNothingWritten)
{
    TempDir dir;
    const std::string pipe = dir.file("pipe.ss0");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    for (const std::string& path : {std::string("/dev/null"), std::string("/dev/full"), pipe}) {
        SCOPED_TRACE(path);
        EditorState state(twoGroups);
        const Outcome outcome = state.load(path);
        EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
        EXPECT_EQ(outcome.message, "Could not open \"" + path + "\": it is a device or a pipe, not a file");
        EXPECT_EQ(state.currentPath(), "");
    }

    // A device put in the place of a loaded state since its load.
    const std::string path = dir.file("state.ss0");
    writeFile(path, patternBytes(0x40));
    EditorState state(twoGroups);
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    std::filesystem::remove(path);
    std::filesystem::create_symlink("/dev/null", path);
    state.toggle(0);
    const Outcome outcome = state.save();
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_EQ(outcome.message, "Could not open \"" + path + "\": it is a device or a pipe, not a file");
    EXPECT_FALSE(state.canUndoSave());
}

// As root every file can be read, whatever its mode; so the mode itself is checked.
TEST(NewFile, AFileMadeByALoadHasTheModeTheUsersMaskLeaves)
{
    TempDir dir;
    const std::string path = dir.file("new.ss0");
    const mode_t before = ::umask(022);
    EditorState state(twoGroups);
    const Outcome outcome = state.load(path);
    ::umask(before);
    ASSERT_EQ(outcome.kind, Outcome::Kind::Done) << outcome.message;
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0644));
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
        EditorState state(gameEditor("Snes2"));
        state.load(path);
        state.toggle(0);  // "All Weapons": 0x105F..0x106C, across the limit at 4200 = 0x1068
        return state.save().message;
    });
    EXPECT_EQ(said, "Could not write to \"" + path + "\": File too large. The save stopped there; the changes made before it may already be in the file.");
    const Bytes inFile = readFile(path);
    ASSERT_EQ(inFile.size(), 4200u);
    EXPECT_EQ(Bytes(inFile.begin() + 0x105F, inFile.end()), Bytes(9, 1));
}

// The new file of an emulator's state rewritten past the limit is cut short by the system, and a
// short write is not the whole state: the save fails, writing nothing.
TEST(FileSizeLimit, AStateRewrittenPastTheLimitIsLeftAsItWas)
{
    TempDir dir;
    const std::string path = dir.file("game.fc0");
    const Bytes old = fixtureBytes("fceux.fc0");
    writeFile(path, old);
    const std::string said = inChild([&] {
        ignoreFileSizeLimitSignal();
        EditorState state(gameEditor("Nes1"));
        state.load(path);
        state.setFieldText(0, "42");
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return state.save().message;
    });
    EXPECT_EQ(said, "Could not write to \"" + path + "\": File too large. Nothing was written.");
    EXPECT_TRUE(readFile(path) == old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                            std::filesystem::directory_iterator()),
              1);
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
