#pragma once

#include "core/file_calls.h"

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvalla {

// A console, and where its work RAM lies in the plain save states that the game tables were written
// for: the table offset of work RAM address 0, and the work RAM's size.
struct Console {
    std::string_view name;  // "NES", "SNES"
    Offset workRamInPlainState;
    std::size_t workRamSize;
};

// A save state that is damaged, of a version this program does not know, or otherwise cannot be
// edited; the text completes a sentence that begins with the file's quoted name ("is a damaged
// FCEUX state: ...").
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A save state of an emulator that keeps the console's memory inside a container of its own
// (compressed or not), decoded: `content` holds the work RAM at `workRamAt`, and `encode` turns
// content with changed work RAM back into the file's bytes, every other byte of the content kept;
// without `encode`, the content is the file's bytes.
struct ContainerState {
    std::string format;         // the emulator's format, as the player knows it: "FCEUX", ...
    std::string_view console;   // "NES" or "SNES"
    std::vector<Byte> content;
    std::size_t workRamAt = 0;
    std::size_t workRamSize = 0;
    std::function<std::vector<Byte>(std::span<const Byte> content)> encode;

    std::span<Byte> workRam() { return {content.data() + workRamAt, workRamSize}; }
};

// Whether a file that begins with `head` (its first 512 bytes, or all of a shorter file) is a
// container this program reads; any other file is a plain array of bytes.
bool isContainer(std::span<const Byte> head);

// Decodes a whole file that isContainer() recognised; throws FormatError.
ContainerState decodeContainer(std::vector<Byte> file);

}  // namespace korvalla
