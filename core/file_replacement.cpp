/*
 * Gives a file new content by way of a second file that takes its place. replaceFile() writes and
 * flushes the new file, has requireUnchanged() look at the old one again, and only then swaps
 * them. Failures leave as SaveStateError, and the destructor of NewFile clears up according to how
 * far the sequence came.
 */
#include "core/file_replacement.h"

#include "core/save_state_file.h"

#include <algorithm>

namespace korvalla {

namespace {

bool sameBytes(const std::vector<Byte>& a, std::span<const Byte> b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Removes the new file on every path that does not put it in place.
class NewFile {
public:
    explicit NewFile(const std::string& target)
    {
        std::error_code error;
        handle_ = fileCalls().createBeside(target, path_, error);
        if (error)
            throw SaveStateError("write to", target, error);
        open_ = true;
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile()
    {
        std::error_code ignored;
        if (open_)
            fileCalls().close(handle_, ignored);
        // An empty path means that the new file has no name, so there is nothing to remove.
        if (!placed_ && !path_.empty())
            fileCalls().remove(path_, ignored);
    }

    FileCalls::Handle handle() const { return handle_; }
    const std::string& path() const { return path_; }
    void closed() { open_ = false; }
    void placed() { placed_ = true; }

private:
    std::string path_;
    FileCalls::Handle handle_ = -1;
    bool open_ = false;
    bool placed_ = false;
};

void requireUnchanged(const std::string& path, const ReadFile& read)
{
    SaveStateFile file = SaveStateFile::openToRead(path);
    const std::optional<FileIdentity> now = file.identity();
    // The bytes are read and compared only when the identity matches but its times are too coarse
    // to show a recent write.
    if (now && *now == read.identity && (!now->coarseTimes() || sameBytes(file.readAll(), read.bytes))) {
        file.close();
        return;
    }
    throw SaveStateError("write to", path,
                         "the emulator or another program saved into it while this save ran, and its newer "
                         "state stays as it is; load it again to edit that");
}

}  // namespace

FileIdentity replaceFile(const std::string& path, std::span<const Byte> bytes, const ReadFile& read)
{
    NewFile file(path);
    std::error_code error;
    auto check = [&](bool fileChanged = false) {
        if (error)
            throw SaveStateError("write to", path, error, fileChanged);
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t put = fileCalls().write(file.handle(), done, bytes.data() + done,
                                                  bytes.size() - done, error);
        check();
        // A write of 0 bytes without an error would otherwise repeat this loop forever.
        if (put == 0)
            throw SaveStateError("write to", path, std::make_error_code(std::errc::io_error));
        done += put;
    }
    fileCalls().flush(file.handle(), error);
    check();
    const FileIdentity identity = fileCalls().identity(file.handle(), error);
    check();
    // Stays directly before the replace: a save by another program during the writing and flushing
    // above is then still noticed.
    requireUnchanged(path, read);
    fileCalls().replace(file.handle(), file.path(), path, error);
    check();
    file.placed();
    // Marked before the call, because close() releases the handle even when it fails and the
    // destructor must not close it twice.
    file.closed();
    fileCalls().close(file.handle(), error);
    check(true);
    fileCalls().flushFolder(path, error);
    check(true);
    return identity;
}

bool sameFileAsWritten(const FileIdentity& now, const FileIdentity& then)
{
    return now.device == then.device && now.file == then.file && now.length == then.length &&
           now.modified == then.modified;
}

}  // namespace korvalla
