// The rewrite of an emulator's state on Linux: what the new file keeps of the old one (owner,
// group, access list, extended attributes), the names it leaves behind (none), and the causes a
// failing rewrite names, with the system calls behind it made to fail through link-time wrapping.
#include "core/editor_state.h"
#include "games/game_editors.h"
#include "tests/fixture_states.h"
#include "tests/system_call_faults.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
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

    TempDir dir;
    const std::string folder = std::filesystem::path(dir.file("x")).parent_path().string();
    const std::string path = dir.file("game.fc0");
    EditorState state{gameEditor("Nes1")};
};

TEST_F(Rewrite, KeepsTheOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser may give a file another owner";
    ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
    ASSERT_EQ(save().kind, Outcome::Kind::Done);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 12345u);
    EXPECT_EQ(status.st_gid, 23456u);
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

// The new file has no name until it is complete, and then only for the moment of the rename.
TEST_F(Rewrite, LeavesNoOtherNameInTheFolder)
{
    ASSERT_EQ(save().kind, Outcome::Kind::Done);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"game.fc0"});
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

TEST_F(Rewrite, NamesAFolderThatRefusesNewFiles)
{
    failCall(SystemCall::Open, 2, EACCES);  // after the old state's opening, the new file's
    const Outcome saved = save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message, "Could not write to \"" + path + "\": its folder does not let this program make the "
                             "new file that a save writes first (Permission denied). Nothing was written.");
    EXPECT_EQ(readFile(path), fixtureBytes("fceux.fc0"));
}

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

// A rename that fails after the unnamed file got its short name takes that name away again.
TEST_F(Rewrite, AFailedRenameLeavesNoName)
{
    failCall(SystemCall::Rename, 1, EIO);
    const Outcome saved = save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(readFile(path), fixtureBytes("fceux.fc0"));
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"game.fc0"});
}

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

}  // namespace
}  // namespace korvalla
