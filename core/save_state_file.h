#pragma once

#include "core/file_calls.h"
#include "core/pending_writes.h"

#include <array>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvalla {

// A failed open, read, write or close; the message names the action, the path and the reason,
// ready to be shown to the user.
class SaveStateError : public std::runtime_error {
public:
    SaveStateError(std::string_view action, std::string_view path, std::string_view reason,
                   bool fileMayHaveChanged = false);
    // A file busy in another program reads as such, whatever the platform's words for it.
    SaveStateError(std::string_view action, std::string_view path, std::error_code error,
                   bool fileMayHaveChanged = false);

    // Whether some of the group's bytes may already have reached the file when it failed.
    bool fileMayHaveChanged() const { return fileMayHaveChanged_; }
    // Whether the system refused to let the file be written (no write permission, a read-only
    // file or disk), which does not keep it from being read.
    bool writingRefused() const { return writingRefused_; }

private:
    bool fileMayHaveChanged_;
    bool writingRefused_ = false;
};

// One byte a write put into the file, and the value it replaced where it lay inside the file.
struct ReplacedByte {
    Offset offset;
    Byte written;
    std::optional<Byte> before;
};

// What the writes of one group, or of several groups one after another, replaced, so that they can
// be put back.
struct ReplacedBytes {
    // The file's length before the first group that learnt it wrote; known only where a run reached
    // past the end, since a group whose runs all lie inside the file leaves its length as it was.
    std::optional<Offset> lengthBefore;
    // Every byte that reached the file, each group's in ascending order of offset, group after group.
    std::vector<ReplacedByte> bytes;
};

// What tells whether a file changed since it was last looked at: its identity and, where its
// times are too coarse to show a write, a digest of its content.
struct FileState {
    FileIdentity identity;
    std::optional<std::size_t> digest;

    bool operator==(const FileState&) const = default;
};

// One opening of a save-state file, treated as a plain array of bytes. It lives for one group of
// reads or writes: the destructor releases the handle on every path, and close() reports any
// failure of the group's writes.
//
// Reads are served from one small block read on demand, and writes are kept until close() and then
// written as contiguous runs and flushed to the device, so a group costs a few system calls
// whatever the file's size, and a group that close() reports as done is on the disk.
class SaveStateFile {
public:
    // Opens for binary reading and writing; a missing file is created empty. A file that another
    // program keeps busy fails at once instead of waiting for it. The opening keeps `path` by
    // reference, for its messages: the name must outlive it.
    static SaveStateFile open(const std::string& path);
    // Opens a file that exists, as open() does, without creating a missing one.
    static SaveStateFile openExisting(const std::string& path);
    // Opens a file that exists for reading only, as a read-only disk allows.
    static SaveStateFile openToRead(const std::string& path);
    // A name that ends before the opening would leave its messages naming nothing.
    static SaveStateFile open(std::string&&) = delete;
    static SaveStateFile openExisting(std::string&&) = delete;
    static SaveStateFile openToRead(std::string&&) = delete;

    SaveStateFile(const SaveStateFile&) = delete;
    SaveStateFile& operator=(const SaveStateFile&) = delete;
    ~SaveStateFile();

    // A byte at or past the end of the file reads as 0.
    Byte readByte(Offset offset);
    // The file's first block of bytes (all of them, if it is shorter), kept for later reads.
    std::span<const Byte> readStart();
    // Every byte of the file, as it holds them before the group's own writes.
    std::vector<Byte> readAll();
    // Reads the bytes from `first` to `last` in one read, for the readByte() calls that follow.
    void readAhead(Offset first, Offset last);
    // A write past the end lengthens the file; the gap reads as 0.
    void writeByte(Offset offset, Byte value) { pending_.add(offset, value); }
    // The file as it is now, before the group's own writes; none if the system cannot say.
    std::optional<FileIdentity> identity();
    // As identity(), with the digest where the times need one; none also for a file whose times
    // need one but that is too large to read for it.
    std::optional<FileState> state();
    // Fails with a clear message unless the file is a file of bytes (not a device or a pipe, nor
    // one the system makes up as it is read); gives the file as it is now.
    FileIdentity requireRegularFile();
    // Cuts the file to `length` bytes when the group closes, after its writes.
    void cutTo(Offset length);
    // Writes what the group wrote, flushes it to the device and closes; throws SaveStateError if
    // any of it fails. With `replaced`, the bytes each run overwrites are read just before it is
    // written, and everything that reached the file is recorded there, also when a write fails.
    // With `after`, the file's state once flushed is kept there.
    void close(ReplacedBytes* replaced = nullptr, std::optional<FileState>* after = nullptr);

private:
    SaveStateFile(std::string_view path, FileCalls::Handle handle);
    static SaveStateFile openWith(const std::string& path, FileCalls::Opening opening);
    void readBlockAt(Offset offset);
    void readSpan(Offset first, std::size_t size);
    void writePending(ReplacedBytes* replaced);
    std::size_t readRun(Offset first, Byte* bytes, std::size_t size);
    Offset learnLength();
    // The file as it is now; throws where the system cannot say.
    FileIdentity look();

public:
    static constexpr Offset blockSize = 512;
    // Save states are a few MiB at most; a larger file is not read whole for a digest.
    static constexpr Offset digestLimit = 64 << 20;

private:

    std::string_view path_;
    FileCalls::Handle handle_;
    bool open_ = true;  // until close()
    // The bytes read last: `blockSpan_` of them from `blockStart_`, of which the first
    // `blockLength_` lay inside the file. Up to a block of them sit in the opening itself, as the
    // pending writes do; a longer span (readAhead over a wide region) takes the heap.
    std::optional<Offset> blockStart_;
    std::size_t blockSpan_ = 0;
    std::size_t blockLength_ = 0;
    std::array<Byte, blockSize> blockInPlace_;  // left unset until read
    std::vector<Byte> blockOnHeap_;
    Byte* block_ = blockInPlace_.data();
    PendingWrites pending_;
    std::optional<Offset> cutTo_;
    std::optional<Offset> length_;  // the length before the group's writes, once asked for
    bool wroteToFile_ = false;
};

}  // namespace korvalla
