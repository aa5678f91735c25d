#pragma once

#include "core/file_calls.h"

#include <span>
#include <string>

namespace korvalla {

// Gives the file at `path` the content `bytes` in one step: a new file in the same folder, with
// the old one's permissions, is written and flushed, then put in the old one's place, and the
// folder flushed. At every instant the path names the old file or the new one, each complete.
// Throws SaveStateError; the old file is then still in place, unless fileMayHaveChanged() says
// that only the folder's flush failed. Gives the new file's identity.
FileIdentity replaceFile(const std::string& path, std::span<const Byte> bytes);

// Whether `now` is still the file that `then` described, content aside: the same file, length and
// time of the last write. A rename moves a file's status-change time, so that is not compared.
bool sameFileAsWritten(const FileIdentity& now, const FileIdentity& then);

}  // namespace korvalla
