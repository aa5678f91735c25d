#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvalla {

using Offset = std::uint64_t;
using Byte = std::uint8_t;

// A failed open, read, write or close; the message names the action, the path and the system's
// reason, ready to be shown to the user.
class SaveStateError : public std::runtime_error {
public:
    SaveStateError(std::string_view action, const std::string& path, int errorNumber);
};

// One opening of a save-state file, treated as a plain array of bytes. It lives for one group of
// reads or writes: the destructor releases the descriptor on every path, and close() reports any
// failure of the group's writes.
//
// Reads are served from one small block read on demand, and writes are kept until close() and then
// written as contiguous runs, so a group costs a few system calls whatever the file's size.
class SaveStateFile {
public:
    // Opens for binary reading and writing; a missing file is created empty.
    static SaveStateFile open(const std::string& path);

    SaveStateFile(SaveStateFile&& other) noexcept;
    SaveStateFile& operator=(SaveStateFile&&) = delete;
    SaveStateFile(const SaveStateFile&) = delete;
    SaveStateFile& operator=(const SaveStateFile&) = delete;
    ~SaveStateFile();

    // A byte at or past the end of the file reads as 0.
    Byte readByte(Offset offset);
    // A write past the end lengthens the file; the gap reads as 0.
    void writeByte(Offset offset, Byte value);
    // Writes what the group wrote and closes; throws SaveStateError if any of it fails.
    void close();

private:
    SaveStateFile(std::string path, int descriptor);
    void readBlockAt(Offset offset);
    void writePending();

    static constexpr Offset blockSize = 512;

    std::string path_;
    int descriptor_;
    std::optional<Offset> blockStart_;
    std::size_t blockLength_ = 0;
    std::array<Byte, blockSize> block_{};
    std::map<Offset, Byte> pending_;
};

// Decimal digits, no sign, no leading zeros: 0 -> "0", 255 -> "255".
std::string byteToText(Byte value);

// Thrown by textToByte for a text that does not name a byte.
class ByteTextError : public std::invalid_argument {
public:
    explicit ByteTextError(std::string_view text);
};

// Accepts one or more ASCII digits naming 0 to 255; leading zeros are allowed ("05" is 5), since
// deleting the first digit of a loaded "105" leaves one.
Byte textToByte(std::string_view text);

}  // namespace korvalla
