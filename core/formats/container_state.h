#pragma once

#include "core/formats/console.h"

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvalla {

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
    std::string format;  // the emulator's format, as the player knows it: "FCEUX", ...
    const Console* console;
    std::vector<Byte> content;
    std::size_t workRamAt = 0;
    std::function<std::vector<Byte>(std::span<const Byte> content)> encode;

    std::span<Byte> workRam() { return {content.data() + workRamAt, console->workRamSize}; }
};

// No emulator's state of these consoles comes near this size; a larger file is not read.
inline constexpr std::size_t largestContainerFile = 64 << 20;

// Whether a file that begins with `head` (its first 512 bytes, or all of a shorter file) is a
// container this program reads, or one it must refuse (a compressed file that does not inflate);
// any other file is a plain array of bytes.
bool isContainer(std::span<const Byte> head);

// Decodes a whole file that isContainer() recognised; throws FormatError, also for a file whose
// decoding would need more memory than there is.
ContainerState decodeContainer(std::vector<Byte> file);

}  // namespace korvalla
