/*
 * Takes the body out of an FCEUX state and builds the file again around a changed one. Decoding
 * checks the header, inflates or copies the body, finds the work RAM in it and keeps the header
 * and the trailing bytes in a layer. encodeLayer() joins these again and fills in the two lengths
 * that decoding set to 0. The search for the work RAM also serves FCEUmm's decoder.
 */
#include "core/formats/formats.h"
#include "core/formats/little_endian.h"
#include "core/formats/state_parts.h"
#include "core/formats/zlib_data.h"

#include <zlib.h>

namespace korvalla {

namespace {

constexpr std::string_view format = "FCEUX";
constexpr std::size_t headerSize = 16;
// Stands in the field of the compressed length when the body is stored as it is.
constexpr std::uint32_t uncompressed = 0xFFFFFFFF;
// FCEUX 2.x numbers its versions 2xxxx (2.2.2 wrote 22020, 2.6.5 writes 20605).
constexpr std::uint32_t firstVersion = 20000;
constexpr std::uint32_t lastVersion = 29999;

}  // namespace

// The body is a list of sections (a type byte and a length), each a list of named chunks (four
// bytes of name and a length); the CPU section's (type 1) "RAM" chunk is the work RAM. The
// screen's section is a picture, not chunks.
std::size_t fceuWorkRamIn(std::span<const Byte> body, std::string_view stateFormat)
{
    constexpr Framing sections{.kind = "section", .nameSize = 1};
    constexpr Framing chunks{.kind = "chunk", .nameSize = 4};
    const StateParts parts(body, stateFormat);
    const Part cpu = parts.only(parts.list(0, body.size(), sections), "\x01", "CPU section");
    const Part ram = parts.only(parts.list(cpu.data, cpu.end(), chunks), "RAM", "work RAM");
    // ContainerState::workRam() spans exactly this many bytes from the offset, so a chunk of
    // another size must not pass.
    if (ram.size != nesConsole.workRamSize)
        throw parts.damaged("its work RAM has the wrong size");
    // Counts from the start of the body, not of the file; FCEUmm's decoder adds its header's size.
    return ram.data;
}

bool isFceuxState(std::span<const Byte> head)
{
    return startsWith(head, "FCSX");
}

ContainerState decodeFceuxState(std::vector<Byte> file)
{
    const StateParts header(file, format);
    const std::size_t bodySize = header.number32(4, "its header");
    const std::uint32_t version = header.number32(8, "its header");
    const std::uint32_t packedSize = header.number32(12, "its header");
    if (version < firstVersion || version > lastVersion)
        throw unknownVersion("an FCEUX state of version " + std::to_string(version));
    const bool compressed = packedSize != uncompressed;
    // With a body length of 10000 and a packed length of 3000, the file must hold 3000 bytes after
    // the header, and they must inflate to 10000. With 0xFFFFFFFF as the packed length, it must
    // hold the 10000 themselves.
    const std::size_t stored = compressed ? packedSize : bodySize;
    if (file.size() - headerSize < stored)
        throw header.damaged(compressed ? "the compressed data ends early" : "the file ends early");
    // Checked before inflating, where the header's number serves as the limit and the expected
    // size.
    if (bodySize > largestState)
        throw header.damaged("its header gives a body of " + std::to_string(bodySize) +
                             " bytes, more than a state holds");
    std::vector<Byte> body;
    const std::span<const Byte> bytes(file);
    if (compressed) {
        Inflated unpacked = inflated(bytes.subspan(headerSize, packedSize), Wrapping::Zlib, bodySize, bodySize);
        if (unpacked.result != Inflated::Result::Whole || unpacked.bytes.size() != bodySize)
            throw header.damaged("the compressed data is corrupt");
        body = std::move(unpacked.bytes);
    } else {
        body.assign(file.begin() + headerSize, file.begin() + static_cast<std::ptrdiff_t>(headerSize + bodySize));
    }
    const std::size_t workRamAt = fceuWorkRamIn(body, format);
    // What follows the body in the file is no part of it, and stays as it is.
    FceuxBody layer{std::vector<Byte>(file.begin(), file.begin() + headerSize),
                    std::vector<Byte>(file.begin() + static_cast<std::ptrdiff_t>(headerSize + stored), file.end()),
                    compressed};
    // The layer has its own copies by now. `bytes` still views this buffer and must not be used
    // from here on.
    release(file);
    // With both lengths at 0, layers that differ in nothing but the size of their bodies compare
    // equal.
    write32(layer.header, 4, 0);
    write32(layer.header, 12, 0);
    ContainerState state{std::string(format), &nesConsole, std::move(body), workRamAt, {}};
    state.layers.push_back(std::move(layer));
    return state;
}

std::vector<Byte> encodeLayer(const FceuxBody& layer, std::span<const Byte> body)
{
    std::vector<Byte> file;
    file.reserve(layer.header.size() + body.size() + layer.after.size());
    file.insert(file.end(), layer.header.begin(), layer.header.end());
    write32(file, 4, static_cast<std::uint32_t>(body.size()));
    if (layer.compressed) {
        const std::vector<Byte> packed = deflated(body, Wrapping::Zlib, Z_DEFAULT_COMPRESSION);
        // Known only after deflating, so it is written into the header already in `file`. A body
        // of 10000 bytes that packs to 3000 gives 10000 at offset 4 and 3000 at offset 12.
        write32(file, 12, static_cast<std::uint32_t>(packed.size()));
        file.insert(file.end(), packed.begin(), packed.end());
    } else {
        write32(file, 12, uncompressed);
        file.insert(file.end(), body.begin(), body.end());
    }
    file.insert(file.end(), layer.after.begin(), layer.after.end());
    return file;
}

}  // namespace korvalla
