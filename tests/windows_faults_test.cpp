// The engine on Windows only: files that another program holds open, sharing them or not, the
// file times as Windows counts them, and the attributes a rewritten state keeps.
#include "games/game_editors.h"
#include "tests/fixture_states.h"
#include "tests/two_group_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

using namespace korvalla;
using namespace korvalla::testing;

namespace {

// Holds `path` open with `access`, as a program does that shares it as `share` says.
class HeldFile {
public:
    HeldFile(const std::string& path, DWORD share, DWORD access = GENERIC_READ)
        : handle_(::CreateFileW(platformPath(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~HeldFile() { ::CloseHandle(handle_); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// A device is never taken for a save state: NUL would take every save and hold nothing, and COM1
// would send the bytes down a line (a machine without that port refuses to open it at all).
TEST(NotAFile, ADeviceIsRefusedByTheLoad)
{
    for (const std::string path : {"NUL", "COM1"}) {
        SCOPED_TRACE(path);
        EditorState state(twoGroups);
        const Outcome outcome = state.load(path);
        EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
        if (path == "NUL")
            EXPECT_EQ(outcome.message, "Could not open \"NUL\": it is a device or a pipe, not a file");
        else
            EXPECT_EQ(outcome.message.rfind("Could not open \"COM1\": ", 0), 0u) << outcome.message;
        EXPECT_EQ(state.currentPath(), "");
    }
}

TEST_F(TwoGroupSaveTest, AFileHeldWithoutSharingIsBusyAndKeepsItsBytes)
{
    for (const DWORD share : {DWORD(0), DWORD(FILE_SHARE_READ)}) {
        SCOPED_TRACE(share ? "shared with readers only" : "shared with none");
        {
            HeldFile holder(path, share);
            ASSERT_TRUE(holder.held());
            const Outcome saved = state.save();
            EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
            EXPECT_EQ(saved.message, "Could not open \"" + path + "\": the file is busy in another program");
            EXPECT_EQ(state.load(path).message,
                      "Could not open \"" + path + "\": the file is busy in another program");
        }
        ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);  // once the other program let go
    }
    EXPECT_EQ(readFile(path), patternBytes(0x30));
}

// An emulator may keep its state open for writing, or with the right to delete it, while it shares
// it: the editor must share writing and deletion too, or it would find the file busy. A plain state
// is written in place, so a program that shares reading and writing alone (as the C library's
// fopen() does) lets it be saved.
TEST_F(TwoGroupSaveTest, AFileHeldBySharingProgramsSaves)
{
    constexpr DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const struct {
        const char* holder;
        DWORD share;
        DWORD access;
    } holders[] = {
        {"a writer that shares everything", all, GENERIC_READ | GENERIC_WRITE},
        {"a reader that may delete it", all, GENERIC_READ | DELETE},
        {"a reader that shares reading and writing", FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_READ},
    };
    for (const auto& [holding, share, access] : holders) {
        SCOPED_TRACE(holding);
        writeFile(path, patternBytes(0x30));
        EditorState edited(twoGroups);
        ASSERT_EQ(edited.load(path).kind, Outcome::Kind::Done);
        edited.toggle(0);
        edited.setFieldText(0, "9");
        {
            HeldFile holder(path, share, access);
            ASSERT_TRUE(holder.held());
            const Outcome saved = edited.save();
            EXPECT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
        }
        EXPECT_EQ(readFile(path), changed(bothGroups));
    }
}

// FlushFileBuffers refuses a handle without write access, as it refuses where the disk does: the
// refusal comes back as an error in the system's words, never as a flushed file.
TEST(Win32FileCalls, AFlushTheSystemRefusesIsAnError)
{
    TempDir folder;
    const std::string path = folder.file("state.zs1");
    writeFile(path, patternBytes(64));
    FileCalls& calls = platformFileCalls();
    std::error_code error;
    const FileCalls::Handle file = calls.open(path, FileCalls::Opening::Read, error);
    ASSERT_FALSE(error) << error.message();
    calls.flush(file, error);
    EXPECT_EQ(error, std::make_error_code(std::errc::permission_denied)) << error.message();
    std::error_code closing;
    calls.close(file, closing);
    EXPECT_FALSE(closing);
}

// FAT and exFAT count a file's times in steps of 10 ms or 2 s, so a change there may leave them as
// they were: such a file's times must be read as coarse, so that its bytes are compared too.
TEST(Win32FileCalls, FileTimesAreReadInTheirOwnSteps)
{
    TempDir folder;
    const std::string path = folder.file("state.zs1");
    writeFile(path, patternBytes(64));
    constexpr std::int64_t ticksFrom1601To1970 = 116'444'736'000'000'000;
    constexpr std::int64_t seconds = 1'798'761'600;  // 2027-01-01, a whole second
    const struct {
        std::int64_t extraTicks;  // of 100 ns
        bool coarse;
    } cases[] = {{0, true}, {1, false}, {20'000'000, true}};
    for (const auto& [extraTicks, coarse] : cases) {
        SCOPED_TRACE(extraTicks);
        const std::int64_t ticks = ticksFrom1601To1970 + seconds * 10'000'000 + extraTicks;
        const HANDLE handle = ::CreateFileW(platformPath(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        ASSERT_TRUE(::SetFileTime(handle, nullptr, nullptr, &time));
        ::CloseHandle(handle);

        FileCalls& calls = platformFileCalls();
        std::error_code error;
        const FileCalls::Handle file = calls.open(path, FileCalls::Opening::Read, error);
        ASSERT_FALSE(error) << error.message();
        const FileIdentity identity = calls.identity(file, error);
        calls.close(file, error);
        ASSERT_FALSE(error) << error.message();
        EXPECT_EQ(identity.modified, seconds * 1'000'000'000 + extraTicks * 100);
        EXPECT_EQ(identity.coarseTimes(), coarse);
    }
}

// A compressed state is saved as a new file put in the old one's place: a state the player hid
// stays hidden.
TEST(Rewrite, AHiddenStateStaysHiddenAfterItsSave)
{
    TempDir folder;
    const std::string path = folder.file("korvalla.fc0");
    writeFile(path, fixtureBytes("fceux.fc0"));
    ASSERT_TRUE(::SetFileAttributesW(platformPath(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
    EditorState state(gameEditor("Nes1"));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    state.setFieldText(0, "7");
    const Outcome saved = state.save();
    ASSERT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
    const DWORD attributes = ::GetFileAttributesW(platformPath(path).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
}

// The names in `folder`, in order.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(platformPath(folder)))
        names.push_back(nameOfPath(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// An emulator's state loaded into its editor, with a field changed, in a folder of its own.
class RewriteTest : public ::testing::Test {
protected:
    void loadIn(const std::string& folderName)
    {
        folder = dir.file(folderName);
        std::filesystem::create_directory(platformPath(folder));
        path = folder + "\\game.fc0";
        writeFile(path, fixtureBytes("fceux.fc0"));
        ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
        state.setFieldText(0, "42");
    }
    void SetUp() override { loadIn("states"); }

    TempDir dir;
    std::string folder;
    std::string path;
    EditorState state{gameEditor("Nes1")};
};

// A state with a second name (a hard link) is refused: the new file would take the place of one
// name and leave the other with the old state.
TEST_F(RewriteTest, AStateWithTwoNamesIsRefused)
{
    const std::string other = folder + "\\other.fc0";
    ASSERT_TRUE(::CreateHardLinkW(platformPath(other).c_str(), platformPath(path).c_str(), nullptr));
    const Outcome saved = state.save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message, "\"" + path + "\" has 2 names (hard links), and a save puts a new file in the place "
                             "of one of them, which would leave the others with the old state. Nothing was written.");
    EXPECT_EQ(readFile(path), fixtureBytes("fceux.fc0"));
    EXPECT_EQ(readFile(other), fixtureBytes("fceux.fc0"));
}

// The access list of the file at `path`, as Windows writes it down (SDDL).
std::string accessListOf(const std::string& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(platformPath(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return "none";
    char* text = nullptr;
    ::ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                           &text, nullptr);
    std::string list = text ? text : "none";
    ::LocalFree(text);
    ::LocalFree(descriptor);
    return list;
}

// A state whose access list the player changed (here: everyone may change it) keeps that list
// through its rewrite, as it would through a save in place.
TEST_F(RewriteTest, KeepsTheOldFilesAccessList)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)", SDDL_REVISION_1,
                                                                       &descriptor, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL list = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted));
    std::wstring name = platformPath(path).wstring();
    const DWORD set = ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                              nullptr, nullptr, list, nullptr);
    ::LocalFree(descriptor);
    ASSERT_EQ(set, DWORD(ERROR_SUCCESS));
    const std::string before = accessListOf(path);
    const std::string fresh = folder + "\\fresh.fc0";
    writeFile(fresh, {1});
    ASSERT_NE(before, accessListOf(fresh)) << "a new file would have that access list anyway";
    const Outcome saved = state.save();
    ASSERT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
    EXPECT_EQ(accessListOf(path), before);
}

// The platform's file calls, in place of the engine's while it lives; notes the names in `folder`
// as a rewrite's new file is first written.
class FolderWhileWritten final : public FileCalls {
public:
    explicit FolderWhileWritten(std::string folder) : folder_(std::move(folder)) {}

    std::vector<std::string> names;

    Handle open(const std::string& path, Opening opening, std::error_code& error) override
    {
        return calls().open(path, opening, error);
    }
    std::size_t read(Handle file, Offset offset, Byte* bytes, std::size_t size, std::error_code& error) override
    {
        return calls().read(file, offset, bytes, size, error);
    }
    std::size_t write(Handle file, Offset offset, const Byte* bytes, std::size_t size,
                      std::error_code& error) override
    {
        if (file == created_ && names.empty())
            names = namesIn(folder_);
        return calls().write(file, offset, bytes, size, error);
    }
    FileIdentity identity(Handle file, std::error_code& error) override { return calls().identity(file, error); }
    void flush(Handle file, std::error_code& error) override { calls().flush(file, error); }
    void cut(Handle file, Offset length, std::error_code& error) override { calls().cut(file, length, error); }
    void close(Handle file, std::error_code& error) override { calls().close(file, error); }
    Handle createBeside(const std::string& target, std::string& created, std::error_code& error) override
    {
        created_ = calls().createBeside(target, created, error);
        return created_;
    }
    void replace(Handle file, const std::string& created, const std::string& to, std::error_code& error) override
    {
        calls().replace(file, created, to, error);
    }
    void flushFolder(const std::string& path, std::error_code& error) override { calls().flushFolder(path, error); }
    void remove(const std::string& path, std::error_code& error) override { calls().remove(path, error); }

private:
    static FileCalls& calls() { return platformFileCalls(); }

    std::string folder_;
    Handle created_ = -1;
    FileCallsInPlace inPlace_{*this};
};

// What the saves of programs that have ended left beside the state goes with the next save of it,
// also in a folder whose name is no ASCII; the name that a running program's save has stays with
// what it holds, and the new file, beside the state, takes the next.
TEST_F(RewriteTest, RemovesWhatEndedSavesLeftAndKeepsARunningOnes)
{
    for (const std::string name : {"saves", "Spielst\xC3\xA4nde \xE7\x8A\xB6\xE6\x85\x8B"}) {
        SCOPED_TRACE(name);
        loadIn(name);
        const std::string prefix = rewriteFilePrefix(path);
        // No process has an odd id on Windows.
        const std::vector<std::string> ended{prefix + "4294967293-0.korvalla", prefix + "4294967291-5.korvalla"};
        const std::string running = rewriteFileName(path, ::GetCurrentProcessId(), 0);
        for (const std::string& left : ended)
            writeFile(folder + "\\" + left, {1, 2, 3});
        writeFile(folder + "\\" + running, {4, 5, 6});
        FolderWhileWritten watch(folder);
        const Outcome saved = state.save();
        ASSERT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
        EXPECT_EQ(watch.names, (std::vector<std::string>{running, rewriteFileName(path, ::GetCurrentProcessId(), 1),
                                                         "game.fc0"}));
        EXPECT_EQ(namesIn(folder), (std::vector<std::string>{running, "game.fc0"}));
        EXPECT_EQ(readFile(folder + "\\" + running), (Bytes{4, 5, 6}));
        EXPECT_NE(readFile(path), fixtureBytes("fceux.fc0"));
    }
}

// An emulator's state that another program holds open without sharing its deletion cannot be
// replaced: the save says that the file is busy (not that it may only be read), writes nothing and
// leaves nothing beside it, and goes through once the other program let go.
TEST_F(RewriteTest, AStateHeldWithoutSharingItsDeletionIsBusy)
{
    const struct {
        const char* holder;
        DWORD share;
        const char* failing;
    } holders[] = {
        {"shared with none", 0, "open"},
        {"shared with readers only", FILE_SHARE_READ, "open"},
        {"shared with readers and writers", FILE_SHARE_READ | FILE_SHARE_WRITE, "write to"},
    };
    for (const auto& [holding, share, failing] : holders) {
        SCOPED_TRACE(holding);
        {
            HeldFile holder(path, share);
            ASSERT_TRUE(holder.held());
            const Outcome saved = state.save();
            EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
            EXPECT_EQ(saved.message, std::string("Could not ") + failing + " \"" + path +
                                         "\": the file is busy in another program. Nothing was written.");
            EXPECT_EQ(namesIn(folder), std::vector<std::string>{"game.fc0"});
        }
        EXPECT_EQ(readFile(path), fixtureBytes("fceux.fc0"));
    }
    const Outcome saved = state.save();
    EXPECT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
}

// A name that Windows refuses is refused in the system's own words, as it words them: without the
// full stop and line break after them.
TEST(SystemsReason, ANameWindowsRefusesIsRefusedInItsWords)
{
    TempDir dir;
    const std::string path = dir.file("slot<1>.sav");
    char* text = nullptr;
    ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, ERROR_INVALID_NAME, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    std::string reason(text);
    ::LocalFree(text);
    reason.erase(reason.find_last_not_of(".\r\n") + 1);
    ASSERT_FALSE(reason.empty());
    EditorState state(twoGroups);
    const Outcome loaded = state.load(path);
    EXPECT_EQ(loaded.kind, Outcome::Kind::Failed);
    EXPECT_EQ(loaded.message, "Could not open \"" + path + "\": " + reason);
}

}  // namespace
