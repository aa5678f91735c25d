#include "core/save_state_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace korvalla {

namespace {

std::string quoted(std::string_view text)
{
    std::string result(1, '"');
    result.append(text).push_back('"');
    return result;
}

std::string describe(std::string_view action, const std::string& path, std::string_view reason)
{
    std::string message("Could not ");
    message.append(action).append(" ").append(quoted(path)).append(": ");
    return message.append(reason);
}

}  // namespace

SaveStateError::SaveStateError(std::string_view action, const std::string& path,
                               std::string_view reason, bool fileMayHaveChanged)
    : std::runtime_error(describe(action, path, reason)), fileMayHaveChanged_(fileMayHaveChanged)
{
}

SaveStateError::SaveStateError(std::string_view action, const std::string& path, int errorNumber,
                               bool fileMayHaveChanged)
    : SaveStateError(action, path, std::generic_category().message(errorNumber), fileMayHaveChanged)
{
}

SaveStateFile SaveStateFile::open(const std::string& path)
{
    return openWith(path, O_CREAT);
}

SaveStateFile SaveStateFile::openExisting(const std::string& path)
{
    return openWith(path, 0);
}

SaveStateFile SaveStateFile::openWith(const std::string& path, int flags)
{
    // Without O_NONBLOCK, opening a file under another program's lease waits for the kernel's
    // lease-break time (45 s by default) with the windows frozen. The flag is left set: reads and
    // writes of a regular file ignore it, and any other file that answers "try again" has it
    // cleared then (waitOnBusyFile), which saves a call in every group.
    int descriptor;
    do {
        descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | flags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0 && errno == EWOULDBLOCK)
        throw SaveStateError("open", path, "the file is busy in another program");
    if (descriptor < 0)
        throw SaveStateError("open", path, errno);
    return SaveStateFile(path, descriptor);
}

SaveStateFile::SaveStateFile(std::string path, int descriptor)
    : path_(std::move(path)), descriptor_(descriptor)
{
}

SaveStateFile::SaveStateFile(SaveStateFile&& other) noexcept
    : path_(std::move(other.path_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      blockStart_(other.blockStart_),
      blockLength_(other.blockLength_),
      block_(other.block_),
      pending_(std::move(other.pending_)),
      cutTo_(other.cutTo_),
      length_(other.length_),
      wroteToFile_(other.wroteToFile_)
{
}

SaveStateFile::~SaveStateFile()
{
    // Reached without close() only when the group failed; its unwritten bytes are dropped.
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

Byte SaveStateFile::readByte(Offset offset)
{
    if (auto written = pending_.find(offset); written != pending_.end())
        return written->second;
    if (!blockStart_ || offset < *blockStart_ || offset >= *blockStart_ + blockSize)
        readBlockAt(offset);
    const Offset index = offset - *blockStart_;
    return index < blockLength_ ? block_[index] : 0;
}

void SaveStateFile::readBlockAt(Offset offset)
{
    const Offset start = offset - offset % blockSize;
    blockLength_ = readRun(start, block_.data(), blockSize);
    blockStart_ = start;
}

// Reads up to `size` bytes from `first` and gives how many lay inside the file. A short read means
// the end of the file, so the length is learnt there instead of read again and again.
std::size_t SaveStateFile::readRun(Offset first, Byte* bytes, std::size_t size)
{
    if (length_)
        size = first < *length_ ? std::min<Offset>(size, *length_ - first) : 0;
    std::size_t length = 0;
    while (length < size) {
        const ssize_t got = ::pread(descriptor_, bytes + length, size - length,
                                    static_cast<off_t>(first + length));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN) {
            waitOnBusyFile("read from");
            continue;
        }
        if (got < 0)
            throw SaveStateError("read from", path_, errno, wroteToFile_);
        length += static_cast<std::size_t>(got);
        // A short read is the end of the file, whose length the group then knows; only a file
        // that is longer than that is read on.
        if (length < size && (first + length >= learnLength() || got == 0))
            break;
    }
    return length;
}

Offset SaveStateFile::learnLength()
{
    if (!length_) {
        struct stat status {};
        if (::fstat(descriptor_, &status) != 0)
            throw SaveStateError("read from", path_, errno, wroteToFile_);
        length_ = static_cast<Offset>(status.st_size);
    }
    return *length_;
}

void SaveStateFile::waitOnBusyFile(std::string_view action)
{
    // Of the flags F_SETFL changes, only O_NONBLOCK was set, so clearing them all clears it.
    if (::fcntl(descriptor_, F_SETFL, 0) != 0)
        throw SaveStateError(action, path_, errno, wroteToFile_);
}

void SaveStateFile::writeByte(Offset offset, Byte value)
{
    pending_[offset] = value;
}

std::optional<FileIdentity> SaveStateFile::identity()
{
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0)
        return std::nullopt;
    if (!wroteToFile_)
        length_ = static_cast<Offset>(status.st_size);  // later reads stop at the end without asking
    constexpr std::int64_t billion = 1'000'000'000;
    return FileIdentity{
        .device = static_cast<std::uint64_t>(status.st_dev),
        .file = static_cast<std::uint64_t>(status.st_ino),
        .length = static_cast<std::uint64_t>(status.st_size),
        .modified = status.st_mtim.tv_sec * billion + status.st_mtim.tv_nsec,
        .changed = status.st_ctim.tv_sec * billion + status.st_ctim.tv_nsec,
    };
}

void SaveStateFile::cutTo(Offset length)
{
    cutTo_ = length;
}

void SaveStateFile::writePending(ReplacedBytes* replaced)
{
    std::vector<Byte> run, before;
    for (auto it = pending_.begin(); it != pending_.end();) {
        const Offset first = it->first;
        run.clear();
        for (; it != pending_.end() && it->first == first + run.size(); ++it)
            run.push_back(it->second);
        if (replaced) {
            before.resize(run.size());
            before.resize(readRun(first, before.data(), before.size()));
        }
        std::size_t done = 0;
        while (done < run.size()) {
            const ssize_t put = ::pwrite(descriptor_, run.data() + done, run.size() - done,
                                         static_cast<off_t>(first + done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0 && errno == EAGAIN) {
                waitOnBusyFile("write to");
                continue;
            }
            if (put < 0)
                throw SaveStateError("write to", path_, errno, wroteToFile_);
            if (put == 0)
                throw SaveStateError("write to", path_, EIO, wroteToFile_);
            for (std::size_t k = done; replaced && k < done + static_cast<std::size_t>(put); ++k) {
                replaced->written[first + k] = run[k];
                if (k < before.size())
                    replaced->before[first + k] = before[k];
            }
            done += static_cast<std::size_t>(put);
            wroteToFile_ = true;
        }
    }
    pending_.clear();
    if (replaced && length_)
        replaced->lengthBefore = length_;
    if (cutTo_) {
        if (::ftruncate(descriptor_, static_cast<off_t>(*cutTo_)) != 0)
            throw SaveStateError("write to", path_, errno, wroteToFile_);
        wroteToFile_ = true;
    }
}

void SaveStateFile::close(ReplacedBytes* replaced, std::optional<FileIdentity>* after)
{
    writePending(replaced);
    if (wroteToFile_) {
        // A full or failing device only shows at write-back; without the flush the bytes could be
        // lost after the save was reported as done. Files that cannot be synchronised (EINVAL:
        // pipes, character devices) have nothing to flush.
        int flushed;
        do {
            flushed = ::fdatasync(descriptor_);
        } while (flushed != 0 && errno == EINTR);
        if (flushed != 0 && errno != EINVAL)
            throw SaveStateError("write to", path_, errno, true);
    }
    if (after)
        *after = identity();
    const int descriptor = std::exchange(descriptor_, -1);
    // After close() fails the descriptor is released all the same on Linux; retrying is wrong.
    if (::close(descriptor) != 0 && errno != EINTR)
        throw SaveStateError("close", path_, errno, wroteToFile_);
}

void ignoreFileSizeLimitSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

std::string byteToText(Byte value)
{
    return std::to_string(value);
}

ByteTextError::ByteTextError(std::string_view text)
    : std::invalid_argument(quoted(text).append(" is not a number from 0 to 255"))
{
}

Byte textToByte(std::string_view text)
{
    if (text.empty())
        throw ByteTextError(text);
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            throw ByteTextError(text);
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 255)
            throw ByteTextError(text);
    }
    return static_cast<Byte>(value);
}

}  // namespace korvalla
