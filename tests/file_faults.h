#pragma once

#include "core/file_calls.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvalla::testing {

// The file calls the engine makes. A test executable linked with file_faults.cpp passes every
// call on to the platform's own, records it, and can make one of them fail.
enum class FileCall { Open, Read, Write, Identity, Flush, Cut, Close, CreateBeside, Replace, FlushFolder, Remove };

// Makes the `nth` call of `call` from now on (1 for the next one) fail with the error numbered
// `error`, without doing its work, and runs `alongside` as it fails; a failing close still releases
// the handle, as the platforms do. With `error` 0 the call does its work after `alongside` ran, as
// if another program acted just before it.
void failCall(FileCall call, int nth, int error, std::function<void()> alongside = {});

// As an error for FileCall::Read: the read gives no bytes and no error, as a file that another
// program has just cut shorter does.
inline constexpr int readsNothing = -1;

// With `coarsely`, the files' times are told in steps of 100 s, as exFAT and FAT count them in
// steps of 10 ms and 2 s: a write in the same step leaves them as they were.
void countTimesCoarsely(bool coarsely);

// Clears the failures set and returns the calls made since the last take, in order, as "open",
// "open to read", "read", "write", "identity", "flush", "cut", "close", "create beside", "replace", "flush folder"
// and "remove".
std::vector<std::string> takeCalls();

// The bytes that the reads gave since the last take, whatever they read into: what shows that a
// file was not read whole.
std::uint64_t takeBytesRead();

}  // namespace korvalla::testing
