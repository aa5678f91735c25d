// The rewrite of an emulator's state on Linux: what the new file keeps of the old one (owner,
// group, access list, extended attributes), where a state reached through links is rewritten, the
// names it leaves behind (none), and the causes a failing rewrite names, with the system calls
// behind it made to fail through link-time wrapping.
#include "core/editor_state.h"
#include "core/formats/container_state.h"
#include "games/game_editors.h"
#include "tests/fixture_states.h"
#include "tests/system_call_faults.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace korvalla {
namespace {

using namespace testing;

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Rewrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(path, fixtureBytes("fceux.fc0"));
        ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
        state.setFieldText(0, "42");
        takeCalls();
    }

    Outcome save()
    {
        const Outcome saved = state.save();
        takeCalls();
        return saved;
    }

    // The name the save's `attempt`th named new file has.
    std::string named(unsigned attempt) const
    {
        return rewriteFileName(std::filesystem::canonical(path).string(), static_cast<unsigned long>(::getpid()),
                               attempt);
    }

    TempDir dir;
    const std::string folder = std::filesystem::path(dir.file("x")).parent_path().string();
    const std::string path = dir.file("game.fc0");
    EditorState state{gameEditor("Nes1")};
};

TEST_F(Rewrite, KeepsTheOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser may give a file another owner";
    // Both of another user, and each alone: the new file starts as the saving user's.
    const std::pair<uid_t, gid_t> owners[] = {{12345, 23456}, {::geteuid(), 23456}, {12345, ::getegid()}};
    int value = 40;
    for (const auto& [owner, group] : owners) {
        SCOPED_TRACE(std::to_string(owner) + ":" + std::to_string(group));
        ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
        state.setFieldText(0, std::to_string(++value));
        ASSERT_EQ(save().kind, Outcome::Kind::Done);
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, owner);
        EXPECT_EQ(status.st_gid, group);
    }
}

std::string attribute(const std::string& path, const char* name)
{
    std::string value(256, '\0');
    const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
    return size < 0 ? "(none)" : value.substr(0, static_cast<std::size_t>(size));
}

// An access list that lets one more user read the file, as setfacl -m u:12345:r writes it.
std::string accessList()
{
    std::string list;
    const auto add = [&](std::uint32_t value, int size) {
        for (int k = 0; k < size; ++k)
            list.push_back(static_cast<char>(value >> (8 * k)));
    };
    add(2, 4);  // the version
    const std::uint32_t entries[][3] = {{0x01, 6, 0xFFFFFFFF}, {0x02, 4, 12345}, {0x04, 4, 0xFFFFFFFF},
                                        {0x10, 4, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}};
    for (const auto& entry : entries) {
        add(entry[0], 2);
        add(entry[1], 2);
        add(entry[2], 4);
    }
    return list;
}

TEST_F(Rewrite, KeepsTheAccessListAndExtendedAttributes)
{
    const std::string list = accessList();
    if (::setxattr(path.c_str(), "user.korvalla-test", "kept", 4, 0) != 0 ||
        ::setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "the test folder's file system keeps no extended attributes: " << std::strerror(errno);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_EQ(save().kind, Outcome::Kind::Done);
    EXPECT_EQ(attribute(path, "user.korvalla-test"), "kept");
    EXPECT_EQ(attribute(path, "system.posix_acl_access"), list);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode) << "the owning group's bits follow the access list's mask";
}

TEST_F(Rewrite, RefusesAStateWithTwoNames)
{
    const std::string other = dir.file("other.fc0");
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    const Outcome saved = save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message, "\"" + path + "\" has 2 names (hard links), and a save puts a new file in the place "
                             "of one of them, which would leave the others with the old state. Nothing was written.");
    EXPECT_EQ(readFile(path), fixtureBytes("fceux.fc0"));
    EXPECT_EQ(readFile(other), fixtureBytes("fceux.fc0"));
}

// A second name given to the state after its save (a backup made of hard links, say) would keep the
// saved state while the undo put the old one under the first name: the undo is refused, writing
// nothing, and goes through once the state has one name again.
TEST_F(Rewrite, RefusesTheUndoOfAStateGivenASecondNameSinceTheSave)
{
    ASSERT_EQ(save().kind, Outcome::Kind::Done);
    const Bytes saved = readFile(path);
    const std::string other = dir.file("other.fc0");
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    const Outcome undone = state.undoSave();
    EXPECT_EQ(undone.kind, Outcome::Kind::Failed);
    EXPECT_EQ(undone.message, "\"" + path + "\" has 2 names (hard links), and an undo puts a new file in the "
                              "place of one of them, which would leave the others with the saved state. The save "
                              "was not undone.");
    EXPECT_EQ(readFile(path), saved);
    EXPECT_EQ(readFile(other), saved);

    ASSERT_EQ(::unlink(other.c_str()), 0);
    ASSERT_TRUE(state.canUndoSave());
    const Outcome again = state.undoSave();
    EXPECT_EQ(again.kind, Outcome::Kind::Done) << again.message;
    EXPECT_EQ(readFile(path), fixtureBytes("fceux.fc0"));
}

// The new file has no name until it is complete, and then only for the moment of the rename.
TEST_F(Rewrite, LeavesNoOtherNameInTheFolder)
{
    ASSERT_EQ(save().kind, Outcome::Kind::Done);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"game.fc0"});
}

TEST_F(Rewrite, LeavesNoFileOpen)
{
    const std::size_t before = openFiles();
    ASSERT_EQ(save().kind, Outcome::Kind::Done);
    EXPECT_EQ(openFiles(), before) << "after the save";
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Done);
    EXPECT_EQ(openFiles(), before) << "after the undo";
}

// The name that a running program's save gave its new file stays its own: the unnamed new file
// takes the next.
TEST_F(Rewrite, ANameInUseIsNotGivenToTheUnnamedFile)
{
    writeFile(dir.file(named(0)), {1, 2, 3});
    const Outcome saved = save();
    ASSERT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{named(0), "game.fc0"}));
    EXPECT_EQ(readFile(dir.file(named(0))), (Bytes{1, 2, 3}));
    EXPECT_EQ(decodeContainer(readFile(path)).workRam()[0x3F], 42);
}

TEST_F(Rewrite, SavesAStateWhoseNameIsAsLongAsTheSystemAllows)
{
    const std::string longPath = dir.file(std::string(251, 'k') + ".fc0");
    writeFile(longPath, fixtureBytes("fceux.fc0"));
    EditorState longName(gameEditor("Nes1"));
    ASSERT_EQ(longName.load(longPath).kind, Outcome::Kind::Done);
    longName.setFieldText(0, "42");
    const Outcome saved = longName.save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
}

// What a save that was killed left beside the state goes with the next save of it; what a running
// program's save has there stays.
TEST_F(Rewrite, RemovesWhatAKilledSaveLeft)
{
    const std::string prefix = rewriteFilePrefix(std::filesystem::canonical(path).string());
    const std::string killed = prefix + "4194305-0.korvalla";  // above the largest process id
    const std::string running = prefix + std::to_string(::getpid()) + "-7.korvalla";
    writeFile(dir.file(killed), {1, 2, 3});
    writeFile(dir.file(running), {1, 2, 3});
    ASSERT_EQ(save().kind, Outcome::Kind::Done);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{running, "game.fc0"}));
}

// What the running save of another user has beside the state stays too, although this program may
// not signal that user's process: here the first process's (always running, the superuser's),
// for a save made as another user.
TEST_F(Rewrite, KeepsWhatARunningSaveOfAnotherUserHas)
{
    const std::string others = rewriteFilePrefix(std::filesystem::canonical(path).string()) + "1-0.korvalla";
    writeFile(dir.file(others), {1, 2, 3});
    constexpr uid_t nobody = 65534;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(3);
        if (::kill(1, 0) == 0 || errno != EPERM)
            ::_exit(2);
        if (::access(path.c_str(), R_OK | W_OK) != 0)
            ::_exit(4);
        ::_exit(state.save().kind == Outcome::Kind::Done ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "this user may signal the first process";
    if (WEXITSTATUS(status) == 4)
        GTEST_SKIP() << "another user cannot reach the test's folder";
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the save as another user failed";
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{others, "game.fc0"}));
    EXPECT_EQ(decodeContainer(readFile(path)).workRam()[0x3F], 42);
}

TEST_F(Rewrite, NamesAFolderThatRefusesNewFiles)
{
    for (const int refusal : {EACCES, EPERM}) {
        SCOPED_TRACE(std::strerror(refusal));
        failCall(SystemCall::Open, 2, refusal);  // after the old state's opening, the new file's
        const Outcome saved = save();
        EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
        EXPECT_EQ(saved.message, "Could not write to \"" + path + "\": its folder does not let this program make the "
                                 "new file that a save writes first (" + std::strerror(refusal) +
                                     "). Nothing was written.");
        EXPECT_EQ(readFile(path), fixtureBytes("fceux.fc0"));
    }
}

// A save killed while it writes or flushes the new file leaves the folder as it was, the old state
// in it: the new file has no name until it is complete.
TEST_F(Rewrite, AKilledSaveLeavesNothingBesideTheState)
{
    for (const SystemCall killedAt : {SystemCall::Pwrite, SystemCall::Fdatasync}) {
        SCOPED_TRACE(killedAt == SystemCall::Pwrite ? "killed as it writes" : "killed as it flushes");
        const pid_t child = ::fork();
        if (child == 0) {
            failCall(killedAt, 1, 0, [] { ::raise(SIGKILL); });
            state.save();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save made no such call to be killed in";
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"game.fc0"});
        EXPECT_EQ(readFile(path), fixtureBytes("fceux.fc0"));
    }
}

struct Refusal {
    const char* name;
    int error;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class UnnamedFilesRefused : public Rewrite, public ::testing::WithParamInterface<Refusal> {
protected:
    // Refuses the new file's unnamed opening (the second, after the old state's) with the
    // parameter's reason, and notes the folder as the new file is written.
    void refuseUnnamedFiles()
    {
        failCall(SystemCall::Open, 2, GetParam().error);
        failCall(SystemCall::Pwrite, 1, 0, [this] { whileWritten = namesIn(folder); });
    }

    std::vector<std::string> whileWritten;
};

// A file system that has no unnamed files refuses them in its own words; the save and its undo
// then write a named new file, which the rename puts in the state's place.
TEST_P(UnnamedFilesRefused, TheSaveAndItsUndoGoThroughANamedNewFile)
{
    refuseUnnamedFiles();
    const Outcome saved = save();
    ASSERT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
    EXPECT_EQ(whileWritten, (std::vector<std::string>{named(0), "game.fc0"}));
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"game.fc0"});
    EXPECT_EQ(decodeContainer(readFile(path)).workRam()[0x3F], 42);

    refuseUnnamedFiles();
    const Outcome undone = state.undoSave();
    takeCalls();
    ASSERT_EQ(undone.kind, Outcome::Kind::Done) << undone.message;
    EXPECT_EQ(whileWritten, (std::vector<std::string>{named(0), "game.fc0"}));
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"game.fc0"});
    EXPECT_EQ(readFile(path), fixtureBytes("fceux.fc0"));
}

// A name that a running program's save has is left to it; the new file takes the next.
TEST_P(UnnamedFilesRefused, ANameInUseIsNotTaken)
{
    writeFile(dir.file(named(0)), {1, 2, 3});
    refuseUnnamedFiles();
    const Outcome saved = save();
    ASSERT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
    EXPECT_EQ(whileWritten, (std::vector<std::string>{named(0), named(1), "game.fc0"}));
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{named(0), "game.fc0"}));
    EXPECT_EQ(readFile(dir.file(named(0))), (Bytes{1, 2, 3}));
    EXPECT_EQ(decodeContainer(readFile(path)).workRam()[0x3F], 42);
}

INSTANTIATE_TEST_SUITE_P(Refusals, UnnamedFilesRefused,
                         ::testing::Values(Refusal{"NotSupported", EOPNOTSUPP}, Refusal{"IsADirectory", EISDIR},
                                           Refusal{"InvalidArgument", EINVAL}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file system with fixed modes (FAT through FUSE) refuses every mode change; none is asked for
// where the new file has the old one's mode already.
TEST_F(Rewrite, AsksForNoModeChangeThatIsNotNeeded)
{
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    failCall(SystemCall::Fchmod, 1, ENOSYS);
    const Outcome saved = state.save();
    const std::vector<std::string> calls = takeCalls();
    EXPECT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "fchmod"), 0);
}

TEST_F(Rewrite, ANeededModeChangeThatFailsWritesNothing)
{
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    failCall(SystemCall::Fchmod, 1, EPERM);
    const Outcome saved = save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message, "Could not write to \"" + path + "\": the new file could not be given the old one's "
                             "permissions (Operation not permitted). Nothing was written.");
    EXPECT_EQ(readFile(path), fixtureBytes("fceux.fc0"));
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"game.fc0"});
}

struct NotKept {
    const char* name;
    SystemCall call;
    int nth;
    int error;
    std::string reason;  // as the message gives it
};

void PrintTo(const NotKept& notKept, std::ostream* out) { *out << notKept.name; }

const std::string attributesNotKept =
    "the new file could not be given the old one's access list and extended attributes";

// A state with an attribute of its own, an access list and (for the superuser) another owner, whose
// new file cannot be given one of them.
class RewriteThatCannotKeep : public Rewrite, public ::testing::WithParamInterface<NotKept> {
protected:
    void SetUp() override
    {
        Rewrite::SetUp();
        const std::string list = accessList();
        if (::setxattr(path.c_str(), "user.korvalla-test", "kept", 4, 0) != 0 ||
            ::setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0)
            GTEST_SKIP() << "the test folder's file system keeps no extended attributes: " << std::strerror(errno);
        if (GetParam().call == SystemCall::Fchown && ::geteuid() != 0)
            GTEST_SKIP() << "only the superuser may give a file another owner";
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
        }
    }

    std::string message(const std::string& outcome) const
    {
        return "Could not write to \"" + path + "\": " + GetParam().reason + ". " + outcome;
    }

    void expectTheOldFileAsItWas(const Bytes& bytes) const
    {
        EXPECT_EQ(readFile(path), bytes);
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"game.fc0"});
        EXPECT_EQ(attribute(path, "user.korvalla-test"), "kept");
        EXPECT_EQ(attribute(path, "system.posix_acl_access"), accessList());
    }
};

// What the new file cannot be given of the old one fails the save, which then writes nothing,
// instead of a save that drops it.
TEST_P(RewriteThatCannotKeep, FailsTheSaveWritingNothing)
{
    failCall(GetParam().call, GetParam().nth, GetParam().error);
    const Outcome saved = save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message, message("Nothing was written."));
    expectTheOldFileAsItWas(fixtureBytes("fceux.fc0"));
    EXPECT_FALSE(state.canUndoSave());
}

TEST_P(RewriteThatCannotKeep, FailsTheUndoWritingNothing)
{
    ASSERT_EQ(save().kind, Outcome::Kind::Done);
    const Bytes saved = readFile(path);
    failCall(GetParam().call, GetParam().nth, GetParam().error);
    const Outcome undone = state.undoSave();
    takeCalls();
    EXPECT_EQ(undone.kind, Outcome::Kind::Failed);
    EXPECT_EQ(undone.message, message("The save was not undone."));
    expectTheOldFileAsItWas(saved);
    ASSERT_TRUE(state.canUndoSave());
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Done);
    expectTheOldFileAsItWas(fixtureBytes("fceux.fc0"));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RewriteThatCannotKeep,
    ::testing::Values(
        NotKept{"TheOwner", SystemCall::Fchown, 1, EPERM,
                "the new file could not be given the old one's owner and group (Operation not permitted)"},
        NotKept{"TheFirstAttribute", SystemCall::Fsetxattr, 1, EOPNOTSUPP,
                attributesNotKept + " (Operation not supported)"},
        NotKept{"TheSecondAttribute", SystemCall::Fsetxattr, 2, EPERM,
                attributesNotKept + " (Operation not permitted)"},
        NotKept{"AnAttributeWithoutRoom", SystemCall::Fsetxattr, 1, ENOSPC,
                attributesNotKept + " (No space left on device)"},
        // The second reading of the first attribute, its value once its size is known.
        NotKept{"AnAttributeThatCannotBeRead", SystemCall::Getxattr, 2, EIO,
                attributesNotKept + " (Input/output error)"},
        NotKept{"TheListOfAttributes", SystemCall::Listxattr, 1, EIO, "Input/output error"},
        NotKept{"TheListOfAttributesOnceSized", SystemCall::Listxattr, 2, EIO, "Input/output error"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Failing {
    const char* name;
    SystemCall call;
    int nth;
    int error;
    std::string reason;  // as the message gives it
};

void PrintTo(const Failing& failing, std::ostream* out) { *out << failing.name; }

class FailedRewrite : public Rewrite, public ::testing::WithParamInterface<Failing> {};

// A rewrite that fails before the new file takes the old one's place writes nothing, and leaves no
// name beside the state and no file open, whether the new file was unnamed or, where the file
// system has no unnamed files, named.
TEST_P(FailedRewrite, LeavesTheOldStateAloneWithNothingOpen)
{
    const Failing& failing = GetParam();
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);  // so that the new file's mode is changed
    for (const bool unnamed : {true, false}) {
        if (!unnamed && failing.call == SystemCall::Linkat)
            continue;
        SCOPED_TRACE(unnamed ? "an unnamed new file" : "a named new file");
        const std::size_t before = openFiles();
        if (!unnamed)
            failCall(SystemCall::Open, 2, EOPNOTSUPP);
        failCall(failing.call, failing.nth, failing.error);
        const Outcome saved = save();
        EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
        EXPECT_EQ(saved.message, "Could not write to \"" + path + "\": " + failing.reason + ". Nothing was written.");
        EXPECT_EQ(readFile(path), fixtureBytes("fceux.fc0"));
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"game.fc0"});
        EXPECT_EQ(openFiles(), before);
        EXPECT_FALSE(state.canUndoSave());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FailedRewrite,
    ::testing::Values(
        Failing{"GivingItTheOldMode", SystemCall::Fchmod, 1, EPERM,
                "the new file could not be given the old one's permissions (Operation not permitted)"},
        Failing{"WritingIt", SystemCall::Pwrite, 1, ENOSPC, "No space left on device"},
        Failing{"FlushingIt", SystemCall::Fdatasync, 1, EIO, "Input/output error"},
        Failing{"NamingTheUnnamedFile", SystemCall::Linkat, 1, ENOSPC, "No space left on device"},
        Failing{"PuttingItInPlace", SystemCall::Rename, 1, EIO, "Input/output error"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a file system cannot do and has no need of: the save goes through without it.
TEST_F(Rewrite, GoesThroughWhereTheSystemHasNoAttributesOrFolderFlush)
{
    const std::pair<const char*, std::pair<SystemCall, int>> lacks[] = {
        {"a file system without extended attributes", {SystemCall::Listxattr, ENOTSUP}},
        {"a folder that cannot be synchronised", {SystemCall::Fsync, EINVAL}},
    };
    int value = 40;
    for (const auto& [what, failing] : lacks) {
        SCOPED_TRACE(what);
        failCall(failing.first, 1, failing.second);
        state.setFieldText(0, std::to_string(++value));
        const Outcome saved = save();
        EXPECT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
        EXPECT_EQ(decodeContainer(readFile(path)).workRam()[0x3F], value);
    }
}

// A folder whose flush fails after the new file took the old one's place: the save says that the
// new state may not be on the disk, and offers no undo.
TEST_F(Rewrite, AFolderFlushThatFailsIsReported)
{
    failCall(SystemCall::Fsync, 1, EIO);
    const Outcome saved = save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message, "Could not write to \"" + path + "\": Input/output error. The new state is in place, "
                             "but may not be on the disk yet.");
    EXPECT_EQ(decodeContainer(readFile(path)).workRam()[0x3F], 42);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"game.fc0"});
    EXPECT_FALSE(state.canUndoSave());
}

// A rename that fails after the unnamed file got its short name takes that name away again.
TEST_F(Rewrite, AFailedRenameLeavesNoName)
{
    failCall(SystemCall::Rename, 1, EIO);
    const Outcome saved = save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(readFile(path), fixtureBytes("fceux.fc0"));
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"game.fc0"});
}

// Symbolic links in the test's folder, each given as its path there and what it holds; a path it
// holds that starts with "/" lies in the test's folder too.
struct LinkLayout {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;
    std::string loaded;  // the link that the editor loads
};

void PrintTo(const LinkLayout& layout, std::ostream* out) { *out << layout.name; }

class StateThroughALink : public ::testing::TestWithParam<LinkLayout> {
protected:
    // Everything in the test's folder, links as links, with what each link holds.
    std::map<std::string, std::string> everything() const
    {
        std::map<std::string, std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            found[entry.path().lexically_relative(root).string()] =
                entry.is_symlink() ? "-> " + std::filesystem::read_symlink(entry.path()).string() : "";
        return found;
    }

    TempDir dir;
    const std::filesystem::path root = std::filesystem::path(dir.file("x")).parent_path();
    const std::string state = dir.file("states/game.state");
};

// A state loaded through a link, however it leads there, is saved and undone where the link leads:
// the link stays as it is, the state it names takes the new bytes and then the old ones, and
// nothing else is left in any folder. An emulator's state is rewritten whole, a plain one in place.
TEST_P(StateThroughALink, IsSavedAndUndoneWhereTheLinkLeads)
{
    const LinkLayout& layout = GetParam();
    std::filesystem::create_directories(root / "states");
    std::map<std::string, std::string> links;
    for (const auto& [link, target] : layout.links) {
        links[link] = target.starts_with("/") ? root.string() + target : target;
        std::filesystem::create_directories((root / link).parent_path());
        std::filesystem::create_symlink(links[link], root / link);
    }
    const std::map<std::string, Bytes> kinds{{"an emulator's state", fixtureBytes("fceux.fc0")},
                                             {"a plain state", patternBytes(0x2800)}};
    for (const auto& [kind, old] : kinds) {
        SCOPED_TRACE(kind);
        writeFile(state, old);
        const std::map<std::string, std::string> before = everything();
        for (const auto& [link, target] : links)
            ASSERT_EQ(before.at(link), "-> " + target);
        const auto lives = [&] {
            const Bytes bytes = readFile(state);
            return static_cast<int>(isContainer(bytes) ? decodeContainer(bytes).workRam()[0x3F] : bytes.at(0x203F));
        };
        EditorState editor(gameEditor("Nes1"));
        ASSERT_EQ(editor.load(dir.file(layout.loaded)).kind, Outcome::Kind::Done);
        editor.setFieldText(0, "42");
        const Outcome saved = editor.save();
        ASSERT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
        EXPECT_EQ(everything(), before);
        EXPECT_EQ(lives(), 42);

        const Outcome undone = editor.undoSave();
        ASSERT_EQ(undone.kind, Outcome::Kind::Done) << undone.message;
        EXPECT_EQ(everything(), before);
        EXPECT_EQ(readFile(state), old);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, StateThroughALink,
    ::testing::Values(LinkLayout{"BesideTheState", {{"states/link.state", "game.state"}}, "states/link.state"},
                      LinkLayout{"InAnotherFolder", {{"link.state", "/states/game.state"}}, "link.state"},
                      LinkLayout{"RelativeInAnotherFolder", {{"links/link.state", "../states/game.state"}},
                                 "links/link.state"},
                      LinkLayout{"ToALink", {{"outer.state", "inner.state"}, {"inner.state", "states/game.state"}},
                                 "outer.state"},
                      LinkLayout{"ToALinkInAThirdFolder",
                                 {{"links/outer.state", "../more/inner.state"},
                                  {"more/inner.state", "../states/game.state"}},
                                 "links/outer.state"},
                      LinkLayout{"ToTheFolder", {{"folder", "states"}}, "folder/game.state"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemFiles, AreRefusedAsNoSaveStates)
{
    for (const char* path : {"/proc/self/mem", "/proc/self/status", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        if (!std::filesystem::exists(path))
            continue;
        SCOPED_TRACE(path);
        EditorState state(gameEditor("Nes1"));
        const Outcome loaded = state.load(path, MissingFile::Refuse);
        EXPECT_EQ(loaded.kind, Outcome::Kind::Failed);
        EXPECT_EQ(loaded.message, std::string("Could not open \"") + path +
                                      "\": it is one of the system's own files (in /proc or /sys), not a save state");
        EXPECT_TRUE(state.currentPath().empty());
    }
}

// The answer for one device is not taken for another: a system file loaded after an ordinary
// one is refused as well, and an ordinary file after a system file loads.
TEST(SystemFiles, AreRefusedAfterAnOrdinaryFile)
{
    TempDir dir;
    const std::string ordinary = dir.file("state.sav");
    writeFile(ordinary, patternBytes(0x2800));
    for (const char* path : {"/proc/self/status", "/proc/self/mem", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        if (!std::filesystem::exists(path))
            continue;
        SCOPED_TRACE(path);
        EditorState state(gameEditor("Nes1"));
        ASSERT_EQ(state.load(ordinary).kind, Outcome::Kind::Done);
        const Outcome loaded = state.load(path, MissingFile::Refuse);
        EXPECT_EQ(loaded.kind, Outcome::Kind::Failed);
        EXPECT_EQ(loaded.message, std::string("Could not open \"") + path +
                                      "\": it is one of the system's own files (in /proc or /sys), not a save state");
        EXPECT_TRUE(state.currentPath().empty());
        const Outcome again = state.load(ordinary);
        EXPECT_EQ(again.kind, Outcome::Kind::Done) << again.message;
    }
}

}  // namespace
}  // namespace korvalla
