/*
 * Fails a chosen open, pwrite, fdatasync or close on demand and logs each of these calls. The
 * --wrap linker option leads the calls to the __wrap_ functions, which consult failsNow before
 * they go on to the __real_ ones. The pending failures and the log are shared by the whole
 * process, and takeCalls empties both.
 */
#include "tests/system_faults.h"

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <map>
#include <utility>
#include <sys/types.h>
#include <unistd.h>

extern "C" {
int __real_open(const char* path, int flags, ...);
ssize_t __real_pwrite(int descriptor, const void* data, size_t size, off_t offset);
int __real_fdatasync(int descriptor);
int __real_close(int descriptor);
}

namespace korvalla::testing {

namespace {

struct Failure {
    int callsLeft;
    int error;
};

// At most one failure is pending for each kind of call; setting another replaces it and its count.
std::map<SystemCall, Failure> failures;
std::vector<std::string> calls;

// Records the call and tells whether it is the one to fail; errno is then set.
bool failsNow(SystemCall call, const char* name)
{
    calls.emplace_back(name);
    const auto failure = failures.find(call);
    // The count drops with each call of that kind. Set to 2, it falls to 1 and the call passes,
    // then to 0 and the call fails.
    if (failure == failures.end() || --failure->second.callsLeft > 0)
        return false;
    // Read before the erase, which ends the entry's life. Erasing it makes the failure happen
    // once.
    errno = failure->second.error;
    failures.erase(failure);
    return true;
}

}  // namespace

void failCall(SystemCall call, int nth, int error)
{
    failures[call] = {nth, error};
}

std::vector<std::string> takeCalls()
{
    failures.clear();
    return std::exchange(calls, {});
}

}  // namespace korvalla::testing

using korvalla::testing::SystemCall;
using korvalla::testing::failsNow;

extern "C" {

int __wrap_open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    return failsNow(SystemCall::Open, "open") ? -1 : __real_open(path, flags, mode);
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
    if (!failsNow(SystemCall::Close, "close"))
        return __real_close(descriptor);
    // Saved because the real close, which still has to release the descriptor, may change errno.
    const int error = errno;
    __real_close(descriptor);
    errno = error;
    return -1;
}

}
