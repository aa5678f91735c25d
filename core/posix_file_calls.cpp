#include "core/file_calls.h"
#include "core/platform_path.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        int descriptor;
        do {
            descriptor = ::open(path.c_str(), O_CLOEXEC | O_NONBLOCK | flagsOf(opening), 0666);
        } while (descriptor < 0 && errno == EINTR);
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
            .device = static_cast<std::uint64_t>(status.st_dev),
            .file = static_cast<std::uint64_t>(status.st_ino),
            .length = static_cast<std::uint64_t>(status.st_size),
            .modified = status.st_mtim.tv_sec * billion + status.st_mtim.tv_nsec,
            .changed = status.st_ctim.tv_sec * billion + status.st_ctim.tv_nsec,
        };
    }

    [[gnu::hot]] void flush(Handle file, std::error_code& error) override
    {
        int flushed;
        do {
            flushed = ::fdatasync(static_cast<int>(file));
        } while (flushed != 0 && errno == EINTR);
        // EINVAL: pipes and character devices, which cannot be synchronised.
        if (flushed != 0 && errno != EINVAL)
            error = lastError();
    }

    void cut(Handle file, Offset length, std::error_code& error) override
    {
        int cut;
        do {
            cut = ::ftruncate(static_cast<int>(file), static_cast<off_t>(length));
        } while (cut != 0 && errno == EINTR);
        if (cut != 0)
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
        const mode_t permissions = status.st_mode & 07777;
        for (unsigned attempt = 0;; ++attempt) {
            created = target + ".korvalla-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            const int descriptor = ::open(created.c_str(), O_RDWR | O_CLOEXEC | O_CREAT | O_EXCL, 0600);
            if (descriptor < 0 && errno == EEXIST && attempt < 100)
                continue;
            if (descriptor < 0 && errno == EINTR)
                continue;
            if (descriptor < 0) {
                error = lastError();
                return -1;
            }
            // The umask does not apply to fchmod, so the new file gets exactly the old one's bits.
            if (::fchmod(descriptor, permissions) != 0) {
                error = lastError();
                ::close(descriptor);
                ::unlink(created.c_str());
                return -1;
            }
            return descriptor;
        }
    }

    void replace(const std::string& from, const std::string& path, std::error_code& error) override
    {
        const std::string to = followLinks(path, error);
        if (error)
            return;
        if (::rename(from.c_str(), to.c_str()) != 0)
            error = lastError();
    }

    void flushFolder(const std::string& path, std::error_code& error) override
    {
        const std::string to = followLinks(path, error);
        if (error)
            return;
        const std::string::size_type slash = to.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash);
        const int descriptor = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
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
