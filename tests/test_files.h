#pragma once

#include "core/platform_path.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvalla::testing {

using Bytes = std::vector<std::uint8_t>;

// Whether a file's name may be any bytes (Linux) rather than text (Windows).
bool namesAreBytes();

// The URL that a file manager's drag gives for the file at `name`, on `host` ("" for none): the
// name's bytes percent-encoded, after a slash and with forward slashes on Windows.
std::string fileUrl(const std::string& name, const std::string& host = "");
// The path of that URL before its encoding.
std::string urlPath(const std::string& name);

// A private folder, removed with everything in it when the test ends.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return nameOfPath(path_ / platformPath(name)); }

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

// Makes `folder` the one where this process looks for RetroArch's configuration (XDG_CONFIG_HOME on
// Linux, APPDATA on Windows), and gives the configuration's path there.
std::string retroArchConfigurationIn(const std::string& folder);

// How many folders or files this program watches for changes, where the system tells.
std::optional<int> watchedFolders();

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
