/*
 * Unwraps a RetroArch state down to the core's own state and wraps it again. Compressed files are
 * inflated chunk by chunk, and what comes out goes to decodeBlocks() if it begins with the blocks'
 * signature, or else straight to decodeCoreState(); uncompressed files start at decodeBlocks(). A
 * step adds its layer after the inner decoder has returned, which gives the order from the
 * innermost outwards that encodeContainer() needs. The two encodeLayer() functions write the
 * lengths anew from the data they are given.
 */
#include "core/formats/formats.h"
#include "core/formats/little_endian.h"
#include "core/formats/state_parts.h"
#include "core/formats/zlib_data.h"

#include <zlib.h>

namespace korvalla {

namespace {

constexpr std::string_view format = "RetroArch";
constexpr std::string_view rzipSignature = "#RZIPv";
constexpr Byte rzipVersion = 1;
constexpr std::size_t rzipHeaderSize = 20;  // signature, version, '#', chunk size, total size
constexpr std::string_view blocksSignature = "RASTATE";
constexpr Byte blocksVersion = 1;
constexpr std::size_t blocksHeaderSize = 8;
constexpr std::size_t blockHeaderSize = 8;
// Blocks of a four-letter name, a length and the data, each padded to eight bytes, up to an "END "
// block.
constexpr Framing blocks{.kind = "block", .nameSize = 4, .lengthSize = 4, .alignment = 8, .endName = "END "};

std::size_t padded(std::size_t size)
{
    // Adds 7 and clears the low three bits: 13 becomes 20, then 16, while 16 becomes 23, then 16
    // again.
    return (size + 7) & ~std::size_t{7};
}

// "RASTATE" and its version, then the blocks; the "MEM " block is the core's state.
ContainerState decodeBlocks(std::vector<Byte> file)
{
    // The version follows the seven letters of the signature. A file that ends right after them is
    // reported as version 0, without reading past its end.
    if (file.size() < blocksHeaderSize || file[7] != blocksVersion)
        throw unknownVersion("a RetroArch state of version " +
                             std::to_string(file.size() < blocksHeaderSize ? 0 : file[7]));
    const StateParts parts(file, format);
    const Part memory = parts.only(parts.list(blocksHeaderSize, file.size(), blocks), "MEM ", "core state");
    // Leaves out the "MEM " block's own name and length, which encodeLayer() writes again.
    const std::size_t start = memory.data - blockHeaderSize;
    std::vector<Byte> before(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(start));
    // If the core's data starts at 16 and is 13 bytes long, the rest starts at 16 + 16 = 32. The
    // minimum keeps this inside a file that ends before the padding does.
    const std::size_t after = std::min(file.size(), memory.data + padded(memory.size));
    std::vector<Byte> rest(file.begin() + static_cast<std::ptrdiff_t>(after), file.end());
    // The core's state takes the blocks' buffer, so that it is not copied.
    file.resize(memory.end());
    // The tail is cut off first, because memory.end() counts from the file's start, which this
    // line moves.
    file.erase(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(memory.data));
    ContainerState inner = decodeCoreState(std::move(file), format);
    inner.format = "RetroArch with " + inner.format;
    inner.layers.push_back(RetroArchBlocks{std::move(before), std::move(rest)});
    return inner;
}

// "#RZIPv", its version and '#', the size of an uncompressed chunk and the total size, then the
// chunks, each its compressed length and a zlib stream. What follows the last chunk stays as it is.
ContainerState decodeRzip(std::vector<Byte> file)
{
    const StateParts parts(file, format);
    if (file.size() < rzipHeaderSize)
        throw parts.damaged("its header is cut short");
    if (file[6] != rzipVersion)
        throw unknownVersion("a RetroArch state of compression version " + std::to_string(file[6]));
    const std::size_t chunkSize = parts.number32(8, "its header");
    const std::uint64_t total = parts.number(12, 8, "its header");
    // A chunk size of 0 would also keep the loop in encodeLayer() from ever advancing.
    if (chunkSize == 0 || chunkSize > largestState)
        throw parts.damaged("its header is corrupt");
    if (total > largestState)
        throw parts.damaged("its header gives a size of " + std::to_string(total) + " bytes, more than a state holds");
    const std::span<const Byte> bytes(file);
    std::vector<Byte> data;
    // As much as the total that the header states, if the file's bytes can inflate to that much.
    data.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(total, (file.size() - rzipHeaderSize) * 1032)));
    std::size_t at = rzipHeaderSize;
    // `at` stands at a chunk's length, with the zlib stream 4 bytes further on. The loop ends by
    // the total alone, so bytes after the last chunk are not taken for another one.
    while (data.size() < total) {
        const std::size_t packed = parts.number32(at, "the compressed data");
        if (packed > file.size() - at - 4)
            throw parts.damaged("the compressed data ends early");
        // The last chunk holds what remains: a total of 300000 in chunks of 131072 wants 131072
        // twice, then 37856.
        const std::size_t wanted = std::min<std::size_t>(chunkSize, static_cast<std::size_t>(total) - data.size());
        Inflated chunk = inflated(bytes.subspan(at + 4, packed), Wrapping::Zlib, wanted, wanted);
        if (chunk.result != Inflated::Result::Whole)
            throw parts.damaged("the compressed data is corrupt");
        data.insert(data.end(), chunk.bytes.begin(), chunk.bytes.end());
        at += 4 + packed;
        // An empty chunk brings the total no nearer. Stopping here leaves the data short, and the
        // check below refuses the file.
        if (chunk.bytes.empty())
            break;
    }
    if (data.size() != total)
        throw parts.damaged("its length does not match its header");
    // The header and the bytes after the last chunk are copied out while the file's buffer still
    // exists; `at` is now just past that chunk.
    std::vector<Byte> header(file.begin(), file.begin() + rzipHeaderSize);
    std::vector<Byte> rest(file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
    release(file);
    ContainerState inner = startsWith(data, blocksSignature) ? decodeBlocks(std::move(data))
                                                             : decodeCoreState(std::move(data), format);
    // decodeBlocks() has already put the name in front; a core's state without blocks still lacks
    // it.
    if (!inner.format.starts_with("RetroArch"))
        inner.format = "RetroArch with " + inner.format;
    // The total follows from the data, so the layer keeps 0 in its place until encodeLayer()
    // writes it.
    writeLittleEndian(header, 12, 0, 8);
    inner.layers.push_back(RzipChunks{std::move(header), chunkSize, std::move(rest)});
    return inner;
}

}  // namespace

bool isRetroArchState(std::span<const Byte> head)
{
    return startsWith(head, rzipSignature) || startsWith(head, blocksSignature);
}

ContainerState decodeRetroArchState(std::vector<Byte> file)
{
    return startsWith(file, rzipSignature) ? decodeRzip(std::move(file)) : decodeBlocks(std::move(file));
}

std::vector<Byte> encodeLayer(const RetroArchBlocks& layer, std::span<const Byte> core)
{
    std::vector<Byte> file;
    file.reserve(layer.before.size() + blockHeaderSize + padded(core.size()) + layer.after.size());
    file.insert(file.end(), layer.before.begin(), layer.before.end());
    file.insert(file.end(), {'M', 'E', 'M', ' '});
    // The length without the padding, as decodeBlocks() takes the core's state to be exactly this
    // long.
    append32(file, static_cast<std::uint32_t>(core.size()));
    file.insert(file.end(), core.begin(), core.end());
    // Adds up to seven zero bytes: a core's state of 13 bytes gets 3, one of 16 gets none.
    file.resize(file.size() + padded(core.size()) - core.size(), 0);
    file.insert(file.end(), layer.after.begin(), layer.after.end());
    return file;
}

std::vector<Byte> encodeLayer(const RzipChunks& layer, std::span<const Byte> data)
{
    // The copied header still carries the chunk size, which the loop below must cut by so that the
    // two agree.
    std::vector<Byte> file = layer.header;
    writeLittleEndian(file, 12, data.size(), 8);
    for (std::size_t at = 0; at < data.size(); at += layer.chunkSize) {
        // The last chunk is shorter when the data is no multiple of the chunk size; empty data
        // writes no chunk at all.
        const std::size_t size = std::min(layer.chunkSize, data.size() - at);
        const std::vector<Byte> packed = deflated(data.subspan(at, size), Wrapping::Zlib, Z_DEFAULT_COMPRESSION);
        append32(file, static_cast<std::uint32_t>(packed.size()));
        file.insert(file.end(), packed.begin(), packed.end());
    }
    file.insert(file.end(), layer.after.begin(), layer.after.end());
    return file;
}

}  // namespace korvalla
