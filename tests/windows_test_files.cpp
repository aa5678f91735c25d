// The parts of the test helpers that watch the system's clock and a file's activity, on Windows:
// the activity is the engine's own file calls, since the system reports no openings.
#include "core/file_calls.h"
#include "tests/test_files.h"

#include <algorithm>
#include <set>
#include <utility>
#include <windows.h>

namespace korvalla::testing {

bool namesAreBytes()
{
    return false;
}

std::string urlPath(const std::string& name)
{
    std::string path = "/" + name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Windows keeps a folder's change notices in handles that nothing counts for the program.
std::optional<int> watchedFolders()
{
    // No value, rather than 0, tells the caller that the count cannot be had here.
    return std::nullopt;
}

void waitForTheClockToMove()
{
    // File times come from the system time, which moves on at each tick of the system's clock.
    const auto now = [] {
        FILETIME time;
        ::GetSystemTimeAsFileTime(&time);
        // The high half is widened to 64 bits before the shift, since shifting a 32-bit DWORD by
        // 32 is undefined.
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    const std::uint64_t start = now();
    // Gives up after 1000 sleeps and returns without a word, so a clock that stands still cannot
    // hang a test.
    for (int i = 0; i < 1000 && now() == start; ++i)
        ::Sleep(1);
}

// Hands each call on to the platform's file calls with its results and errors unchanged, and
// records the opens, writes and closes of one file on the way.
struct FileActivity::Watch final : FileCalls {
    std::string path;
    // Open handles of the watched path. Later calls carry a handle and no name, so membership here
    // is what ties a write or a close to the file.
    std::set<Handle> handles;
    std::vector<std::string> activity;
    // Declared last, so that it is constructed after the members the forwarded calls use and
    // destroyed before them.
    FileCallsInPlace inPlace{*this};  // the engine's calls pass through the watch while it lives

    // Writes in a row count as one, however many pieces the engine writes: open, write, write,
    // close is kept as open, write, close.
    void note(const char* what)
    {
        if (activity.empty() || activity.back() != "write" || std::string(what) != "write")
            activity.emplace_back(what);
    }

    Handle open(const std::string& opened, Opening opening, std::error_code& error) override
    {
        const Handle file = platformFileCalls().open(opened, opening, error);
        // The name is compared as spelled: the same file opened under another spelling goes
        // unrecorded.
        if (!error && opened == path) {
            handles.insert(file);
            note("open");
        }
        return file;
    }

    std::size_t read(Handle file, Offset offset, Byte* bytes, std::size_t size,
                     std::error_code& error) override
    {
        return platformFileCalls().read(file, offset, bytes, size, error);
    }

    std::size_t write(Handle file, Offset offset, const Byte* bytes, std::size_t size,
                      std::error_code& error) override
    {
        const std::size_t put = platformFileCalls().write(file, offset, bytes, size, error);
        // Judged by the bytes put, not by the error: a write that fails partway has still changed
        // the file.
        if (put > 0 && handles.count(file))
            note("write");
        return put;
    }

    FileIdentity identity(Handle file, std::error_code& error) override
    {
        return platformFileCalls().identity(file, error);
    }

    void flush(Handle file, std::error_code& error) override { platformFileCalls().flush(file, error); }

    void cut(Handle file, Offset length, std::error_code& error) override
    {
        platformFileCalls().cut(file, length, error);
        // A change of length counts as a write and merges with the writes next to it.
        if (!error && handles.count(file))
            note("write");
    }

    void close(Handle file, std::error_code& error) override
    {
        platformFileCalls().close(file, error);
        // The handle is forgotten even if the close reports an error, as the system may give the
        // same value to another file later.
        if (handles.erase(file))
            note("close");
    }

    Handle createBeside(const std::string& target, std::string& created, std::error_code& error) override
    {
        return platformFileCalls().createBeside(target, created, error);
    }

    void replace(Handle file, const std::string& created, const std::string& to, std::error_code& error) override
    {
        platformFileCalls().replace(file, created, to, error);
    }

    void flushFolder(const std::string& path, std::error_code& error) override
    {
        platformFileCalls().flushFolder(path, error);
    }

    void remove(const std::string& path, std::error_code& error) override
    {
        platformFileCalls().remove(path, error);
    }
};

FileActivity::FileActivity(const std::string& path) : watch_(new Watch)
{
    watch_->path = path;
}

FileActivity::~FileActivity() = default;

std::vector<std::string> FileActivity::take()
{
    // Empties the list but keeps the handles, so a file still open goes on being recorded for the
    // next call.
    return std::exchange(watch_->activity, {});
}

std::string retroArchConfigurationIn(const std::string& folder)
{
    const std::filesystem::path path = platformPath(folder);
    // Changes the environment of the whole test process, and the change outlasts this call. Only
    // the folder is created below; the configuration file itself is left to the caller.
    _wputenv_s(L"APPDATA", path.c_str());
    std::filesystem::create_directories(path / L"RetroArch");
    return nameOfPath(path / L"RetroArch" / L"retroarch.cfg");
}

}  // namespace korvalla::testing
