#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace korvalla {

using Offset = std::uint64_t;
using Byte = std::uint8_t;

// What tells a file and its last change apart without reading it: another file at the path, a
// rename in between, or any write since gives a different identity.
struct FileIdentity {
    bool regular = true;  // a file of bytes, not a device, folder or pipe
    bool systemFile = false;  // one that the system makes up as it is read (/proc, /sys)
    std::uint64_t links = 1;  // the names the file has
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::uint64_t length = 0;
    std::int64_t modified = 0;  // nanoseconds since the epoch
    std::int64_t changed = 0;   // the status change, which a rename or a write moves on too

    bool operator==(const FileIdentity&) const = default;

    // Whether the file system counts times in steps of 10 ms or more (exFAT, FAT), so that a write
    // in the same step leaves the times as they were.
    bool coarseTimes() const { return modified % 10'000'000 == 0; }
};

// The system's calls on a file, as the engine makes them; each platform has its own. A failure
// comes back as an error code whose message is the system's reason, worded as Linux words it where
// the platform's error has a match. A file that another program keeps busy fails with
// std::errc::resource_unavailable_try_again at once, never after a wait. Interrupted calls are the
// implementation's to retry.
class FileCalls {
public:
    using Handle = std::intptr_t;

    enum class Opening {
        Write,          // for binary reading and writing, a file that exists
        WriteOrCreate,  // as Write; a missing file is created empty
        Read,           // for binary reading only, a file that exists
    };

    virtual ~FileCalls() = default;

    // Opens `path` (UTF-8) as `opening` says.
    virtual Handle open(const std::string& path, Opening opening, std::error_code& error) = 0;
    // Reads up to `size` bytes at `offset`; fewer come back at the end of the file, and may also
    // come back inside it.
    virtual std::size_t read(Handle file, Offset offset, Byte* bytes, std::size_t size,
                             std::error_code& error) = 0;
    // Writes up to `size` bytes at `offset` and says how many it wrote; a write past the end
    // lengthens the file, and the gap reads as 0.
    virtual std::size_t write(Handle file, Offset offset, const Byte* bytes, std::size_t size,
                              std::error_code& error) = 0;
    virtual FileIdentity identity(Handle file, std::error_code& error) = 0;
    // Puts what was written on the device; a file that cannot be flushed (a pipe, a device) has
    // nothing to flush and succeeds.
    virtual void flush(Handle file, std::error_code& error) = 0;
    virtual void cut(Handle file, Offset length, std::error_code& error) = 0;
    // Releases the handle whether or not it reports a failure.
    virtual void close(Handle file, std::error_code& error) = 0;

    // Creates a new, empty file in the folder of `target` for a rewrite of it, open for reading and
    // writing, with the permissions, owner, group, access list and extended attributes that
    // `target` has (where the platform keeps them); what cannot be kept fails the call. The new file
    // has a short name (`created`) that never pushes a long one past the system's limit, or none
    // at all, so that nothing is left beside `target` if the program ends before replace(); a
    // named one that a program which has ended left there is removed first.
    virtual Handle createBeside(const std::string& target, std::string& created,
                                std::error_code& error) = 0;
    // Puts the new file that createBeside() made, still open as `file`, in the place of `to` in
    // one step, so that `to` names either the old file or the new one.
    virtual void replace(Handle file, const std::string& created, const std::string& to,
                         std::error_code& error) = 0;
    // Puts the last change of the folder holding `path` (a replace) on the device.
    virtual void flushFolder(const std::string& path, std::error_code& error) = 0;
    virtual void remove(const std::string& path, std::error_code& error) = 0;
};

// What a rewrite could not do, where the reason of the failing call alone would mislead; the error
// code's value is the system's reason (an errno value).
enum class RewriteRefusal {
    FolderRefusesNewFiles,  // the folder does not let the new file be made
    OwnerNotKept,
    ModeNotKept,
    AttributesNotKept,      // the access list or extended attributes
};
std::error_code rewriteRefusal(RewriteRefusal refusal, int reason);

// How the new file of a rewrite of `target` (a full path) is named, when it has a name: this
// prefix, which stands for the path, then the process id, a number and rewriteFileEnd.
std::string rewriteFilePrefix(const std::string& target);
inline constexpr std::string_view rewriteFileEnd = ".korvalla";
// The name (without its folder) of the `attempt`th new file that `process` makes for a rewrite.
std::string rewriteFileName(const std::string& target, unsigned long process, unsigned attempt);
// The process that made the file `name` for a rewrite with that prefix; none for another file.
std::optional<unsigned long> rewriteFileProcess(std::string_view name, std::string_view prefix);

// The platform's own calls.
FileCalls& platformFileCalls();
// The calls the engine makes: the platform's own, or those a test put in their place.
FileCalls& fileCalls();
// Puts `calls` in place of the calls the engine makes while it lives, and what was there before
// back when it ends; for tests.
class FileCallsInPlace {
public:
    explicit FileCallsInPlace(FileCalls& calls);
    ~FileCallsInPlace();
    FileCallsInPlace(const FileCallsInPlace&) = delete;
    FileCallsInPlace& operator=(const FileCallsInPlace&) = delete;

private:
    FileCalls* before_;
};

// Makes a write past the process's file-size limit fail with "File too large" instead of ending
// the program, where the platform has such a limit. Call once at start.
void ignoreFileSizeLimitSignal();

}  // namespace korvalla
