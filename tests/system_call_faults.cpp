#include "tests/system_call_faults.h"

#include "tests/fault_recorder.h"

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <utility>

extern "C" {
int __real_open(const char* path, int flags, ...);
ssize_t __real_pread(int descriptor, void* data, size_t size, off_t offset);
ssize_t __real_pwrite(int descriptor, const void* data, size_t size, off_t offset);
int __real_fstat(int descriptor, struct stat* status);
int __real_fcntl(int descriptor, int command, ...);
int __real_fdatasync(int descriptor);
int __real_close(int descriptor);
int __real_fchmod(int descriptor, mode_t mode);
int __real_rename(const char* from, const char* to);
int __real_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags);
int __real_fsync(int descriptor);
int __real_unlink(const char* path);
int __real_fchown(int descriptor, uid_t owner, gid_t group);
ssize_t __real_listxattr(const char* path, char* names, size_t size);
ssize_t __real_getxattr(const char* path, const char* name, void* value, size_t size);
int __real_fsetxattr(int descriptor, const char* name, const void* value, size_t size, int flags);
}

namespace korvalla::testing {

namespace {

// One for the whole process: a failure or a log entry that a test leaves here is still there for
// the next one until takeCalls is called.
FaultRecorder<SystemCall> recorder;

// Records the call and tells whether it is the one to fail; errno is then set.
bool failsNow(SystemCall call, const char* name)
{
    // Zero means that the call may go on, so the error given to failCall has to be non-zero. errno
    // is left alone in that case.
    const int error = recorder.failsNow(call, name);
    if (error != 0)
        errno = error;
    return error != 0;
}

}  // namespace

void failCall(SystemCall call, int nth, int error, std::function<void()> alongside)
{
    recorder.fail(call, nth, error, std::move(alongside));
}

std::vector<std::string> takeCalls()
{
    return recorder.take();
}

std::size_t openFiles()
{
    std::size_t open = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++open;
    return open;
}

}  // namespace korvalla::testing

using korvalla::testing::SystemCall;
using korvalla::testing::failsNow;

extern "C" {

int __wrap_open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    // The caller passes a mode only with these flags, and reading an argument that was not passed
    // is undefined. O_TMPFILE includes the bits of O_DIRECTORY, so it is compared whole; a test
    // for any common bit would also take a plain open of a folder for one with a mode.
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    return failsNow(SystemCall::Open, "open") ? -1 : __real_open(path, flags, mode);
}

ssize_t __wrap_pread(int descriptor, void* data, size_t size, off_t offset)
{
    return failsNow(SystemCall::Pread, "pread") ? -1 : __real_pread(descriptor, data, size, offset);
}

int __wrap_fstat(int descriptor, struct stat* status)
{
    return failsNow(SystemCall::Fstat, "fstat") ? -1 : __real_fstat(descriptor, status);
}

int __wrap_fcntl(int descriptor, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);  // an int or a pointer, as the command takes
    va_end(arguments);
    return failsNow(SystemCall::Fcntl, "fcntl") ? -1 : __real_fcntl(descriptor, command, argument);
}

ssize_t __wrap_pwrite(int descriptor, const void* data, size_t size, off_t offset)
{
    return failsNow(SystemCall::Pwrite, "pwrite") ? -1 : __real_pwrite(descriptor, data, size, offset);
}

int __wrap_fdatasync(int descriptor)
{
    return failsNow(SystemCall::Fdatasync, "fdatasync") ? -1 : __real_fdatasync(descriptor);
}

int __wrap_close(int descriptor)
{
    // The real close runs on both paths, or each failure set would leak a descriptor in the test
    // process.
    if (!failsNow(SystemCall::Close, "close"))
        return __real_close(descriptor);
    // The real close may overwrite errno, so the chosen error is kept across it and put back for
    // the caller.
    const int error = errno;
    __real_close(descriptor);
    errno = error;
    return -1;
}

int __wrap_fchmod(int descriptor, mode_t mode)
{
    return failsNow(SystemCall::Fchmod, "fchmod") ? -1 : __real_fchmod(descriptor, mode);
}

int __wrap_rename(const char* from, const char* to)
{
    return failsNow(SystemCall::Rename, "rename") ? -1 : __real_rename(from, to);
}

int __wrap_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    return failsNow(SystemCall::Linkat, "linkat") ? -1 : __real_linkat(fromFolder, from, toFolder, to, flags);
}

int __wrap_fsync(int descriptor)
{
    return failsNow(SystemCall::Fsync, "fsync") ? -1 : __real_fsync(descriptor);
}

int __wrap_unlink(const char* path)
{
    return failsNow(SystemCall::Unlink, "unlink") ? -1 : __real_unlink(path);
}

int __wrap_fchown(int descriptor, uid_t owner, gid_t group)
{
    return failsNow(SystemCall::Fchown, "fchown") ? -1 : __real_fchown(descriptor, owner, group);
}

ssize_t __wrap_listxattr(const char* path, char* names, size_t size)
{
    return failsNow(SystemCall::Listxattr, "listxattr") ? -1 : __real_listxattr(path, names, size);
}

ssize_t __wrap_getxattr(const char* path, const char* name, void* value, size_t size)
{
    return failsNow(SystemCall::Getxattr, "getxattr") ? -1 : __real_getxattr(path, name, value, size);
}

int __wrap_fsetxattr(int descriptor, const char* name, const void* value, size_t size, int flags)
{
    return failsNow(SystemCall::Fsetxattr, "fsetxattr") ? -1 : __real_fsetxattr(descriptor, name, value, size, flags);
}

}
