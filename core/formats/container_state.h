#pragma once

#include "core/formats/console.h"

#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace korvalla {

// A save state that is damaged, of a version this program does not know, or otherwise cannot be
// edited; the text completes a sentence that begins with the file's quoted name ("is a damaged
// FCEUX state: ...").
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The refusal of a version this program was not written for; `state` says which, as "an FCEUX
// state of version 20605".
inline FormatError unknownVersion(const std::string& state)
{
    return FormatError("is " + state + ", which this program does not know");
}

// The layers a state's content lies in inside the file, each with the bytes of its own that a
// rewrite keeps as they are: what turns the content, with its work RAM changed, back into the
// file's bytes.
struct FceuxBody {            // FCEUX's header and body, zlib-compressed or stored
    std::vector<Byte> header; // its lengths, which follow from the body, left 0
    std::vector<Byte> after;  // what follows the body in the file
    bool compressed;

    bool operator==(const FceuxBody&) const = default;
};
struct GzipMember {           // one gzip member (Mednafen, the standalone snes9x)
    std::vector<Byte> after;  // another member, or other bytes

    bool operator==(const GzipMember&) const = default;
};
struct RetroArchBlocks {      // RetroArch's "RASTATE" blocks around the core's state in "MEM "
    std::vector<Byte> before; // the blocks before "MEM "
    std::vector<Byte> after;  // those after it, "END " among them

    bool operator==(const RetroArchBlocks&) const = default;
};
struct RzipChunks {           // RetroArch's RZIP: zlib chunks of `chunkSize` bytes
    std::vector<Byte> header; // its total length, which follows from the data, left 0
    std::size_t chunkSize;
    std::vector<Byte> after;  // what follows the last chunk

    bool operator==(const RzipChunks&) const = default;
};
struct NestopiaPackedRam {    // Nestopia's work RAM chunk, which Nestopia itself zlib-compresses
    std::size_t data;         // where the chunk's data lies in the content
    std::vector<std::size_t> lengths;  // the lengths of the chunks around it, which follow its size

    bool operator==(const NestopiaPackedRam&) const = default;
};
using ContainerLayer = std::variant<FceuxBody, GzipMember, RetroArchBlocks, RzipChunks, NestopiaPackedRam>;

// A save state of an emulator that keeps the console's memory inside a container of its own
// (compressed or not), decoded: `content` holds the work RAM at `workRamAt`, inside `layers`, from
// the innermost outwards; without layers, the content is the file's bytes.
struct ContainerState {
    std::string format;  // the emulator's format, as the player knows it: "FCEUX", ...
    const Console* console;
    std::vector<Byte> content;
    std::size_t workRamAt = 0;
    std::vector<ContainerLayer> layers{};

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

// The file's bytes for the state's content, every layer's own bytes kept.
std::vector<Byte> encodeContainer(const ContainerState& state);

}  // namespace korvalla
