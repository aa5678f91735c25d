#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace korvalla::testing {

// The system calls through which the engine touches a file. A test executable linked with
// `-Wl,--wrap=` for each of them passes every call on to the system, records it, and can make
// one of them fail.
enum class SystemCall {
    Open, Pread, Pwrite, Fdatasync, Fstat, Fcntl, Close, Fchmod, Rename, Linkat, Fsync, Unlink,
    Fchown, Listxattr, Getxattr, Fsetxattr,
};

// Makes the `nth` call of `call` from now on (1 for the next one) fail with `error`, without
// doing its work, and runs `alongside` as it fails; a failing close still releases the descriptor,
// as Linux does. With `error` 0 the call does its work after `alongside` ran.
void failCall(SystemCall call, int nth, int error, std::function<void()> alongside = {});

// Clears the failures set and returns the calls made since the last take, in order, as "open",
// "pread", "pwrite", "fdatasync", "fstat", "fcntl", "close", "fchmod", "rename", "linkat", "fsync",
// "unlink", "fchown", "listxattr", "getxattr" and "fsetxattr".
std::vector<std::string> takeCalls();

// How many files this process holds open: what shows a file that a save or an undo left open.
std::size_t openFiles();

}  // namespace korvalla::testing
