#include "core/file_calls.h"
#include "core/platform_path.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

namespace korvalla {

namespace {

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// A link keeps pointing at the save state it named, so a rewrite happens where the link leads.
std::string followLinks(const std::string& path, std::error_code& error)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) {
        error = lastError();
        return {};
    }
    std::string resolved(real);
    std::free(real);
    return resolved;
}

// Reads and writes of a regular file ignore O_NONBLOCK; any other file that answers "try again"
// has the flag cleared, and the call is made again. Of the flags F_SETFL changes, only O_NONBLOCK
// was set, so clearing them all clears it.
template <typename Call>
std::size_t transfer(int descriptor, Call call, std::error_code& error)
{
    for (;;) {
        const ssize_t done = call();
        if (done >= 0)
            return static_cast<std::size_t>(done);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN && ::fcntl(descriptor, F_SETFL, 0) == 0)
            continue;
        error = lastError();
        return 0;
    }
}

template <typename Call>
int retried(Call call)
{
    int result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// The folder of a path that realpath() made: absolute, without a slash at its end.
std::string folderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Removes the new files of rewrites of the same state that programs which have ended left in
// `folder`.
void removeLeftovers(const std::string& folder, const std::string& prefix)
{
    DIR* entries = ::opendir(folder.c_str());
    if (!entries)
        return;
    while (const dirent* entry = ::readdir(entries)) {
        const std::optional<unsigned long> process = rewriteFileProcess(entry->d_name, prefix);
        if (process && ::kill(static_cast<pid_t>(*process), 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(entries), entry->d_name, 0);
    }
    ::closedir(entries);
}

// Gives the new file the old one's owner and group where they differ (the system decides who may),
// its permissions where they differ (a file system that cannot change them is not asked to), and
// its extended attributes, the access list among them.
bool keepOwnerModeAndAttributes(int descriptor, const std::string& target, const struct stat& old,
                                std::error_code& error)
{
    struct stat now {};
    if (::fstat(descriptor, &now) != 0) {
        error = lastError();
        return false;
    }
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        if (::fchown(descriptor, now.st_uid != old.st_uid ? old.st_uid : static_cast<uid_t>(-1),
                     now.st_gid != old.st_gid ? old.st_gid : static_cast<gid_t>(-1)) != 0) {
            error = rewriteRefusal(RewriteRefusal::OwnerNotKept, errno);
            return false;
        }
        // A change of owner may have cleared set-id bits, so the mode is looked at again.
        if (::fstat(descriptor, &now) != 0) {
            error = lastError();
            return false;
        }
    }
    // The umask does not apply to fchmod, so the new file gets exactly the old one's bits.
    if ((now.st_mode & 07777) != (old.st_mode & 07777) && ::fchmod(descriptor, old.st_mode & 07777) != 0) {
        error = rewriteRefusal(RewriteRefusal::ModeNotKept, errno);
        return false;
    }
    const ssize_t listSize = ::listxattr(target.c_str(), nullptr, 0);
    if (listSize < 0)
        return errno == ENOTSUP || (error = lastError(), false);
    std::vector<char> names(static_cast<std::size_t>(listSize));
    const ssize_t got = ::listxattr(target.c_str(), names.data(), names.size());
    if (got < 0) {
        error = lastError();
        return false;
    }
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        const ssize_t size = ::getxattr(target.c_str(), name, nullptr, 0);
        std::vector<char> value(size > 0 ? static_cast<std::size_t>(size) : 0);
        if (size < 0 || ::getxattr(target.c_str(), name, value.data(), value.size()) != size ||
            ::fsetxattr(descriptor, name, value.data(), value.size(), 0) != 0) {
            error = rewriteRefusal(RewriteRefusal::AttributesNotKept, errno);
            return false;
        }
    }
    return true;
}

// Whether the file on `device` lies on a file system that the system makes up as it is read
// (/proc, /sys). The answer for the last device is kept, so that a save asks once.
bool onSystemFiles(int descriptor, dev_t device)
{
    static dev_t lastDevice = 0;
    static bool lastAnswer = false;
    static bool known = false;
    if (known && device == lastDevice)
        return lastAnswer;
    struct statfs system {};
    if (::fstatfs(descriptor, &system) != 0)
        return false;
    lastAnswer = system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC;
    lastDevice = device;
    known = true;
    return lastAnswer;
}

int flagsOf(FileCalls::Opening opening)
{
    switch (opening) {
    case FileCalls::Opening::Write:
        return O_RDWR;
    case FileCalls::Opening::WriteOrCreate:
        return O_RDWR | O_CREAT;
    case FileCalls::Opening::Read:
        return O_RDONLY;
    }
    return O_RDONLY;
}

// [[gnu::hot]]: the calls of a plain save sit side by side (see save_state_file.cpp).
class PosixFileCalls final : public FileCalls {
public:
    [[gnu::hot]] Handle open(const std::string& path, Opening opening, std::error_code& error) override
    {
        // Without O_NONBLOCK, opening a file under another program's lease waits for the kernel's
        // lease-break time (45 s by default) with the windows frozen. The flag is left set, which
        // saves a call in every group (see transfer).
        const int descriptor = retried([&] { return ::open(path.c_str(), O_CLOEXEC | O_NONBLOCK | flagsOf(opening), 0666); });
        if (descriptor < 0)
            error = lastError();
        return descriptor;
    }

    [[gnu::hot]] std::size_t read(Handle file, Offset offset, Byte* bytes, std::size_t size,
                     std::error_code& error) override
    {
        const int descriptor = static_cast<int>(file);
        return transfer(descriptor, [&] {
            return ::pread(descriptor, bytes, size, static_cast<off_t>(offset));
        }, error);
    }

    [[gnu::hot]] std::size_t write(Handle file, Offset offset, const Byte* bytes, std::size_t size,
                      std::error_code& error) override
    {
        const int descriptor = static_cast<int>(file);
        return transfer(descriptor, [&] {
            return ::pwrite(descriptor, bytes, size, static_cast<off_t>(offset));
        }, error);
    }

    [[gnu::hot]] FileIdentity identity(Handle file, std::error_code& error) override
    {
        struct stat status {};
        if (::fstat(static_cast<int>(file), &status) != 0) {
            error = lastError();
            return {};
        }
        constexpr std::int64_t billion = 1'000'000'000;
        return FileIdentity{
            .regular = S_ISREG(status.st_mode),
            .systemFile = S_ISREG(status.st_mode) && onSystemFiles(static_cast<int>(file), status.st_dev),
            .links = static_cast<std::uint64_t>(status.st_nlink),
            .device = static_cast<std::uint64_t>(status.st_dev),
            .file = static_cast<std::uint64_t>(status.st_ino),
            .length = static_cast<std::uint64_t>(status.st_size),
            .modified = status.st_mtim.tv_sec * billion + status.st_mtim.tv_nsec,
            .changed = status.st_ctim.tv_sec * billion + status.st_ctim.tv_nsec,
        };
    }

    [[gnu::hot]] void flush(Handle file, std::error_code& error) override
    {
        const int flushed = retried([&] { return ::fdatasync(static_cast<int>(file)); });
        // EINVAL: pipes and character devices, which cannot be synchronised.
        if (flushed != 0 && errno != EINVAL)
            error = lastError();
    }

    void cut(Handle file, Offset length, std::error_code& error) override
    {
        if (retried([&] { return ::ftruncate(static_cast<int>(file), static_cast<off_t>(length)); }) != 0)
            error = lastError();
    }

    [[gnu::hot]] void close(Handle file, std::error_code& error) override
    {
        // After close() fails the descriptor is released all the same on Linux; retrying is wrong.
        if (::close(static_cast<int>(file)) != 0 && errno != EINTR)
            error = lastError();
    }

    Handle createBeside(const std::string& path, std::string& created, std::error_code& error) override
    {
        const std::string target = followLinks(path, error);
        struct stat status {};
        if (error)
            return -1;
        if (::stat(target.c_str(), &status) != 0) {
            error = lastError();
            return -1;
        }
        const std::string folder = folderOf(target);
        removeLeftovers(folder, rewriteFilePrefix(target));
        // An unnamed file, given a name only once it is complete, leaves nothing behind if the
        // program ends first; a file system without them gets a short name of its own.
        created.clear();
        int descriptor = retried([&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); });
        if (descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            for (unsigned attempt = 0; attempt < 100; ++attempt) {
                created = folder + "/" + rewriteFileName(target, ::getpid(), attempt);
                descriptor = retried([&] { return ::open(created.c_str(), O_RDWR | O_CLOEXEC | O_CREAT | O_EXCL, 0600); });
                if (descriptor >= 0 || errno != EEXIST)
                    break;
            }
        }
        if (descriptor < 0) {
            error = errno == EACCES || errno == EPERM
                        ? rewriteRefusal(RewriteRefusal::FolderRefusesNewFiles, errno)
                        : lastError();
            created.clear();
            return -1;
        }
        if (!keepOwnerModeAndAttributes(descriptor, target, status, error)) {
            ::close(descriptor);
            if (!created.empty())
                ::unlink(created.c_str());
            created.clear();
            return -1;
        }
        return descriptor;
    }

    void replace(Handle file, const std::string& created, const std::string& path, std::error_code& error) override
    {
        const std::string to = followLinks(path, error);
        if (error)
            return;
        std::string from = created;
        if (from.empty()) {
            // The unnamed file gets its short name, and then the old one's in one step.
            const std::string self = "/proc/self/fd/" + std::to_string(file);
            for (unsigned attempt = 0; from.empty(); ++attempt) {
                const std::string name = folderOf(to) + "/" + rewriteFileName(to, ::getpid(), attempt);
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                    from = name;
                else if (errno != EEXIST || attempt >= 100) {
                    error = lastError();
                    return;
                }
            }
        }
        if (::rename(from.c_str(), to.c_str()) != 0) {
            error = lastError();
            if (created.empty())
                ::unlink(from.c_str());
        }
    }

    void flushFolder(const std::string& path, std::error_code& error) override
    {
        const std::string to = followLinks(path, error);
        if (error)
            return;
        const int descriptor = ::open(folderOf(to).c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
        if (descriptor < 0) {
            error = lastError();
            return;
        }
        if (::fsync(descriptor) != 0 && errno != EINVAL)
            error = lastError();
        ::close(descriptor);
    }

    void remove(const std::string& path, std::error_code& error) override
    {
        if (::unlink(path.c_str()) != 0)
            error = lastError();
    }
};

}  // namespace

[[gnu::hot]] FileCalls& platformFileCalls()
{
    static PosixFileCalls calls;
    return calls;
}

void ignoreFileSizeLimitSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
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
