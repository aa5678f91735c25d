#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korvalla::testing {

using Bytes = std::vector<std::uint8_t>;

// A private folder, removed with everything in it when the test ends.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// `size` bytes of a pattern in which neighbouring bytes differ, so a read or write one byte off
// shows.
Bytes patternBytes(std::size_t size);
void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

// Waits, up to a second, until the clock that stamps a file's changes has moved on, so that a
// change made now cannot carry the same time as one made before (another program saving within
// the same tick of that clock as the editor cannot be told from it).
void waitForTheClockToMove();

// Records, in order, the openings, modifications and closings of one file: "open", "write" (once
// for any run of modifications) and "close". On Linux they are the kernel's notices, which see
// every program; elsewhere they are the engine's own file calls.
class FileActivity {
public:
    explicit FileActivity(const std::string& path);
    ~FileActivity();
    FileActivity(const FileActivity&) = delete;
    FileActivity& operator=(const FileActivity&) = delete;

    std::vector<std::string> take();

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

}  // namespace korvalla::testing
