// The engine on Windows only: files that another program holds open, sharing them or not, the
// file times as Windows counts them, and the attributes a rewritten state keeps.
#include "games/game_editors.h"
#include "tests/fixture_states.h"
#include "tests/two_group_save.h"

#include <gtest/gtest.h>
#include <windows.h>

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

// An emulator may keep its state open for writing while it shares it: the editor must share
// writing too, or it would find the file busy.
TEST_F(TwoGroupSaveTest, AFileHeldBySharingProgramsSaves)
{
    HeldFile holder(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, GENERIC_READ | GENERIC_WRITE);
    ASSERT_TRUE(holder.held());
    EXPECT_EQ(state.save().kind, Outcome::Kind::Done);
    EXPECT_EQ(readFile(path), changed(bothGroups));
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

}  // namespace
