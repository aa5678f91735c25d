#pragma once

#include "core/file_calls.h"

#include <span>
#include <string>

namespace korvalla {

// A file as a rewrite read it: the new content is put in its place only while it is still so.
struct ReadFile {
    FileIdentity identity;
    std::span<const Byte> bytes;
};

// Gives the file at `path`, as `read` found it, the content `bytes` in one step: a new file in the
// same folder, with the old one's permissions, owner and attributes, is written and flushed, then
// put in the old one's place, and the folder flushed. At every instant the path names the old file
// or the new one, each complete. Just before the new file takes its place, the old one must still
// be the file that was read (its identity and, where its times are coarse, its bytes): one that
// another program saved meanwhile stays. Throws SaveStateError; the old file is then still in
// place, unless fileMayHaveChanged() says that only the last steps failed. Gives the new file's
// identity.
FileIdentity replaceFile(const std::string& path, std::span<const Byte> bytes, const ReadFile& read);

// Whether `now` is still the file that `then` described, content aside: the same file, length and
// time of the last write. A rename moves a file's status-change time, so that is not compared.
bool sameFileAsWritten(const FileIdentity& now, const FileIdentity& then);

}  // namespace korvalla
