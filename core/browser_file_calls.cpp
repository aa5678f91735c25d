// The file calls in the browser: the files are the page's, held in memory (see browser_files.h).
#include "core/browser_files.h"
#include "core/file_calls.h"
#include "core/platform_path.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>

namespace korvalla {

namespace {

// `id` stays with the contents when they move to another name, so it tells one file from another
// as an inode number does.
struct BrowserFile {
    std::vector<Byte> bytes;
    std::uint64_t id = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
};

// Shares ownership of the file, so a handle still reads and writes its contents after the name was
// removed or given to another file.
struct OpenFile {
    std::shared_ptr<BrowserFile> file;
    bool writable = false;
};

using Folder = std::map<std::string, std::shared_ptr<BrowserFile>>;

std::map<std::uint64_t, Folder>& folders()
{
    static std::map<std::uint64_t, Folder> numbered;
    return numbered;
}

std::uint64_t currentFolder = 0;

Folder& files()
{
    return folders()[currentFolder];
}

std::uint64_t lastId = 0;
std::int64_t clock = 0;  // the latest time given to a file, so that every change moves its times on

// A time after every time given before, and not before `atLeast`.
std::int64_t timeAfter(std::int64_t atLeast)
{
    // Example: from 0, a file put with time 1000 gets 1000, the next write gets 1001, and a file
    // then put with time 500 gets 1002.
    clock = std::max(clock + 1, atLeast);
    return clock;
}

void touch(BrowserFile& file)
{
    file.modified = file.changed = timeAfter(0);
}

class BrowserFileCalls final : public FileCalls {
public:
    // Opening an existing file never empties it, even for WriteOrCreate; a caller that wants it
    // shorter has to call cut(). For a missing file the other openings fail with -1, which no open
    // file has as its handle, since handles count up from 1.
    Handle open(const std::string& path, Opening opening, std::error_code& error) override
    {
        auto found = files().find(path);
        if (found == files().end()) {
            if (opening != Opening::WriteOrCreate) {
                error = std::make_error_code(std::errc::no_such_file_or_directory);
                return -1;
            }
            auto made = std::make_shared<BrowserFile>();
            made->id = ++lastId;
            touch(*made);
            found = files().emplace(path, std::move(made)).first;
        }
        open_[++lastHandle_] = OpenFile{found->second, opening != Opening::Read};
        return lastHandle_;
    }

    std::size_t read(Handle handle, Offset offset, Byte* bytes, std::size_t size, std::error_code&) override
    {
        // at() throws std::out_of_range for a handle that was closed or never given out; the other
        // calls that look a handle up do the same.
        const std::vector<Byte>& content = open_.at(handle).file->bytes;
        if (offset >= content.size())
            return 0;
        // Cuts the read short at the end of the file: 8 bytes asked for at offset 6 of a 10-byte
        // file give 4.
        const std::size_t count = std::min<std::size_t>(size, content.size() - offset);
        std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(offset), count, bytes);
        return count;
    }

    std::size_t write(Handle handle, Offset offset, const Byte* bytes, std::size_t size, std::error_code& error) override
    {
        OpenFile& open = open_.at(handle);
        if (!open.writable) {
            error = std::make_error_code(std::errc::bad_file_descriptor);
            return 0;
        }
        std::vector<Byte>& content = open.file->bytes;
        // A write past the end grows the file and fills the gap with zeros: 2 bytes at offset 6 of
        // a 4-byte file make it 8 long, with bytes 4 and 5 zero.
        if (content.size() < offset + size)
            content.resize(offset + size);
        std::copy_n(bytes, size, content.begin() + static_cast<std::ptrdiff_t>(offset));
        touch(*open.file);
        return size;
    }

    FileIdentity identity(Handle handle, std::error_code&) override
    {
        const BrowserFile& file = *open_.at(handle).file;
        return FileIdentity{.regular = true, .systemFile = false, .links = 1, .device = 1, .file = file.id,
                            .length = file.bytes.size(), .modified = file.modified, .changed = file.changed};
    }

    void flush(Handle, std::error_code&) override {}

    // Also lengthens a file that is shorter than `length`, with zeros.
    void cut(Handle handle, Offset length, std::error_code&) override
    {
        BrowserFile& file = *open_.at(handle).file;
        file.bytes.resize(length);
        touch(file);
    }

    void close(Handle handle, std::error_code&) override { open_.erase(handle); }

    Handle createBeside(const std::string& target, std::string& created, std::error_code& error) override
    {
        // Tries one name after another until none of the files has it, so that open() below makes
        // a new file and never writes into one already there.
        for (unsigned attempt = 0;; ++attempt) {
            created = rewriteFileName(target, 1, attempt);
            if (!files().contains(created))
                break;
        }
        return open(created, Opening::WriteOrCreate, error);
    }

    // The file keeps its id and its modified time under the new name; only the changed time moves
    // on. Whatever `to` named before loses that name, and lives on only while a handle holds it.
    void replace(Handle, const std::string& created, const std::string& to, std::error_code& error) override
    {
        const auto found = files().find(created);
        if (found == files().end()) {
            error = std::make_error_code(std::errc::no_such_file_or_directory);
            return;
        }
        std::shared_ptr<BrowserFile> file = found->second;
        files().erase(found);
        file->changed = timeAfter(0);
        files()[to] = std::move(file);
    }

    void flushFolder(const std::string&, std::error_code&) override {}

    void remove(const std::string& path, std::error_code& error) override
    {
        if (files().erase(path) == 0)
            error = std::make_error_code(std::errc::no_such_file_or_directory);
    }

private:
    std::map<Handle, OpenFile> open_;
    Handle lastHandle_ = 0;
};

}  // namespace

void putBrowserFile(const std::string& name, std::vector<Byte> bytes, std::int64_t modified)
{
    // The lookup itself adds an empty pointer for a new name, which is why `file` is tested before
    // use and filled in below.
    std::shared_ptr<BrowserFile>& file = files()[name];
    if (file && file->bytes == bytes)
        return;  // as the engine left it, whatever time the browser gave the copy it wrote
    if (!file) {
        file = std::make_shared<BrowserFile>();
        file->id = ++lastId;
    }
    // Changes the file in place: its id stays, and handles already open on it see the new bytes.
    file->bytes = std::move(bytes);
    file->modified = file->changed = timeAfter(modified);
}

// The pointer leads to the stored bytes themselves, not to a copy, so it must not be used once the
// file is dropped or replaced.
const std::vector<Byte>* browserFile(const std::string& name)
{
    const auto found = files().find(name);
    return found == files().end() ? nullptr : &found->second->bytes;
}

void dropBrowserFile(const std::string& name)
{
    files().erase(name);
}

void useBrowserFolder(std::uint64_t folder)
{
    currentFolder = folder;
}

void dropBrowserFolder(std::uint64_t folder)
{
    folders().erase(folder);
}

FileCalls& platformFileCalls()
{
    static BrowserFileCalls calls;
    return calls;
}

// The browser has no file-size limit that ends a program.
void ignoreFileSizeLimitSignal()
{
}

std::filesystem::path platformPath(const std::string& name)
{
    return name;
}

std::string nameOfPath(const std::filesystem::path& path)
{
    return path.string();
}

}  // namespace korvalla
