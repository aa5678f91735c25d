#include "core/save_state_file.h"

#include "core/quoted.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace korvalla {

namespace {

std::string describe(std::string_view action, std::string_view path, std::string_view reason)
{
    std::string message("Could not ");
    message.append(action).append(" ").append(quoted(path)).append(": ");
    return message.append(reason);
}

// Room for `size` bytes: `inPlace` as a rule, the heap for more than it holds.
template <std::size_t N>
Byte* roomFor(std::size_t size, std::array<Byte, N>& inPlace, std::vector<Byte>& onHeap)
{
    if (size <= N)
        return inPlace.data();
    onHeap.resize(size);
    return onHeap.data();
}

}  // namespace

SaveStateError::SaveStateError(std::string_view action, std::string_view path,
                               std::string_view reason, bool fileMayHaveChanged)
    : std::runtime_error(describe(action, path, reason)), fileMayHaveChanged_(fileMayHaveChanged)
{
}

SaveStateError::SaveStateError(std::string_view action, std::string_view path,
                               std::error_code error, bool fileMayHaveChanged)
    : SaveStateError(action, path,
                     error == std::errc::resource_unavailable_try_again
                         ? "the file is busy in another program"
                         : error.message(),
                     fileMayHaveChanged)
{
    writingRefused_ = error == std::errc::permission_denied || error == std::errc::read_only_file_system ||
                      error == std::errc::operation_not_permitted;
}

SaveStateFile SaveStateFile::open(const std::string& path)
{
    return openWith(path, FileCalls::Opening::WriteOrCreate);
}

// [[gnu::hot]] marks the calls of a plain save, which the compiler then puts side by side: after a
// pause, every page of code a save runs through is a cold miss of its own, and on a RAM disk those
// are a good part of the save's time.
[[gnu::hot]] SaveStateFile SaveStateFile::openExisting(const std::string& path)
{
    return openWith(path, FileCalls::Opening::Write);
}

SaveStateFile SaveStateFile::openToRead(const std::string& path)
{
    return openWith(path, FileCalls::Opening::Read);
}

[[gnu::hot]] SaveStateFile SaveStateFile::openWith(const std::string& path, FileCalls::Opening opening)
{
    std::error_code error;
    const FileCalls::Handle handle = fileCalls().open(path, opening, error);
    if (error)
        throw SaveStateError("open", path, error);
    return SaveStateFile(path, handle);
}

[[gnu::hot]] SaveStateFile::SaveStateFile(std::string_view path, FileCalls::Handle handle)
    : path_(path), handle_(handle)
{
}

[[gnu::hot]] SaveStateFile::~SaveStateFile()
{
    // Reached without close() only when the group failed; its unwritten bytes are dropped.
    if (open_) {
        std::error_code ignored;
        fileCalls().close(handle_, ignored);
    }
}

Byte SaveStateFile::readByte(Offset offset)
{
    if (const std::optional<Byte> written = pending_.find(offset))
        return *written;
    if (!blockStart_ || offset < *blockStart_ || offset >= *blockStart_ + blockSpan_)
        readBlockAt(offset);
    const Offset index = offset - *blockStart_;
    return index < blockLength_ ? block_[index] : 0;
}

std::span<const Byte> SaveStateFile::readStart()
{
    if (!blockStart_ || *blockStart_ != 0)
        readBlockAt(0);
    return {block_, blockLength_};
}

std::vector<Byte> SaveStateFile::readAll()
{
    std::vector<Byte> bytes(learnLength());
    // A first block already read (to tell the file's kind) is not read again.
    std::size_t have = 0;
    if (blockStart_ == 0) {
        have = std::min<std::size_t>(blockLength_, bytes.size());
        std::copy_n(block_, have, bytes.begin());
    }
    bytes.resize(have + readRun(have, bytes.data() + have, bytes.size() - have));
    return bytes;
}

void SaveStateFile::readBlockAt(Offset offset)
{
    readSpan(offset - offset % blockSize, blockSize);
}

void SaveStateFile::readAhead(Offset first, Offset last)
{
    readSpan(first, static_cast<std::size_t>(last - first + 1));
}

void SaveStateFile::readSpan(Offset first, std::size_t size)
{
    block_ = roomFor(size, blockInPlace_, blockOnHeap_);
    blockStart_.reset();  // until the read is through
    blockLength_ = readRun(first, block_, size);
    blockStart_ = first;
    blockSpan_ = size;
}

// Reads up to `size` bytes from `first` and gives how many lay inside the file. A short read means
// the end of the file, so the length is learnt there instead of read again and again.
[[gnu::hot]] std::size_t SaveStateFile::readRun(Offset first, Byte* bytes, std::size_t size)
{
    if (length_)
        size = first < *length_ ? std::min<Offset>(size, *length_ - first) : 0;
    std::size_t length = 0;
    while (length < size) {
        std::error_code error;
        const std::size_t got = fileCalls().read(handle_, first + length, bytes + length,
                                                 size - length, error);
        if (error)
            throw SaveStateError("read from", path_, error, wroteToFile_);
        length += got;
        // A short read is the end of the file, whose length the group then knows; only a file
        // that is longer than that is read on.
        if (length < size && (first + length >= learnLength() || got == 0))
            break;
    }
    return length;
}

Offset SaveStateFile::learnLength()
{
    if (!length_)
        length_ = look().length;
    return *length_;
}

[[gnu::hot]] FileIdentity SaveStateFile::look()
{
    std::error_code error;
    const FileIdentity identity = fileCalls().identity(handle_, error);
    if (error)
        throw SaveStateError("read from", path_, error, wroteToFile_);
    return identity;
}

[[gnu::hot]] std::optional<FileIdentity> SaveStateFile::identity()
{
    std::error_code error;
    const FileIdentity identity = fileCalls().identity(handle_, error);
    if (error)
        return std::nullopt;
    if (!wroteToFile_)
        length_ = identity.length;  // later reads stop at the end without asking
    return identity;
}

[[gnu::hot]] std::optional<FileState> SaveStateFile::state()
{
    const std::optional<FileIdentity> now = identity();
    if (!now || !now->coarseTimes())
        return now ? std::optional<FileState>(FileState{*now, std::nullopt}) : std::nullopt;
    if (now->length > digestLimit)
        return std::nullopt;
    try {
        // Reads the file as it is now, the group's writes included.
        length_ = now->length;
        std::vector<Byte> bytes(now->length);
        bytes.resize(readRun(0, bytes.data(), bytes.size()));
        const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return FileState{*now, std::hash<std::string_view>{}(content)};
    } catch (const SaveStateError&) {
        return std::nullopt;
    }
}

[[gnu::hot]] FileIdentity SaveStateFile::requireRegularFile()
{
    const FileIdentity identity = look();
    if (!identity.regular)
        throw SaveStateError("open", path_, "it is a device or a pipe, not a file");
    if (identity.systemFile)
        throw SaveStateError("open", path_, "it is one of the system's own files (in /proc or /sys), not a save state");
    if (!wroteToFile_)
        length_ = identity.length;
    return identity;
}

void SaveStateFile::cutTo(Offset length)
{
    cutTo_ = length;
}

[[gnu::hot]] void SaveStateFile::writePending(ReplacedBytes* replaced)
{
    const std::span<const PendingWrites::Write> writes = pending_.inOrder();
    if (replaced) {
        // Groups of one save share the record; it grows as a vector does, not group by group.
        const std::size_t needed = replaced->bytes.size() + writes.size();
        if (needed > replaced->bytes.capacity())
            replaced->bytes.reserve(std::max(needed, 2 * replaced->bytes.capacity()));
    }
    // A run and the bytes it replaces fit on the stack as a rule.
    std::array<Byte, 512> onStack;
    std::vector<Byte> onHeap;
    // The writes are in order of offset: each run takes the writes that touch or overlap it, and
    // the last write of a byte wins.
    for (auto it = writes.begin(); it != writes.end();) {
        const Offset first = it->offset;
        auto end = it;
        Offset next = first;
        for (; end != writes.end() && end->offset <= next; ++end)
            next = std::max(next, end->offset + 1);
        const std::size_t size = static_cast<std::size_t>(next - first);
        Byte* const run = roomFor(2 * size, onStack, onHeap);
        Byte* const before = run + size;
        for (; it != end; ++it)
            run[it->offset - first] = it->value;
        const std::size_t known = replaced ? readRun(first, before, size) : 0;
        std::size_t done = 0;
        while (done < size) {
            std::error_code error;
            const std::size_t put = fileCalls().write(handle_, first + done, run + done, size - done, error);
            if (error)
                throw SaveStateError("write to", path_, error, wroteToFile_);
            if (put == 0)
                throw SaveStateError("write to", path_, std::make_error_code(std::errc::io_error),
                                     wroteToFile_);
            for (std::size_t k = done; replaced && k < done + put; ++k)
                replaced->bytes.push_back({first + k, run[k], k < known ? std::optional(before[k]) : std::nullopt});
            done += put;
            wroteToFile_ = true;
        }
    }
    pending_.clear();
    // Only a group that reached past the end can have lengthened the file, and only such a group
    // learns the length; the first of them saw the length from before the save.
    if (replaced && length_ && !replaced->lengthBefore)
        replaced->lengthBefore = length_;
    if (cutTo_) {
        std::error_code error;
        fileCalls().cut(handle_, *cutTo_, error);
        if (error)
            throw SaveStateError("write to", path_, error, wroteToFile_);
        wroteToFile_ = true;
    }
}

[[gnu::hot]] void SaveStateFile::close(ReplacedBytes* replaced, std::optional<FileState>* after)
{
    writePending(replaced);
    std::error_code error;
    if (wroteToFile_) {
        // A full or failing device only shows at write-back; without the flush the bytes could be
        // lost after the save was reported as done.
        fileCalls().flush(handle_, error);
        if (error)
            throw SaveStateError("write to", path_, error, true);
    }
    if (after)
        *after = state();
    open_ = false;
    fileCalls().close(handle_, error);
    if (error)
        throw SaveStateError("close", path_, error, wroteToFile_);
}

}  // namespace korvalla
