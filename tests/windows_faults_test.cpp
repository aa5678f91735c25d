// The engine on Windows only: files that another program holds open, sharing them or not.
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

}  // namespace
