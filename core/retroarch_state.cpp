/*
 * Unpacks RetroArch save states down to the emulator core's own bytes, and builds the same layout
 * again around new ones. The signature picks the path: compressed chunks are inflated into one
 * buffer, which goes on to the block reader or straight to decodeCoreState, while an uncompressed
 * file goes to the block reader at once. Each layer passes wrapped() the inner state and a
 * function that rebuilds that layer. Those functions own copies of what they need from the file,
 * because the input buffer is consumed on the way.
 */
#include "core/little_endian.h"
#include "core/state_formats.h"
#include "core/zlib_data.h"

#include <zlib.h>

namespace korvalla {

namespace {

constexpr std::string_view rzipSignature = "#RZIPv";
constexpr Byte rzipVersion = 1;
// 6 + 1 + 1 + 4 + 8 bytes, so the chunk size lies at offset 8 and the total at 12.
constexpr std::size_t rzipHeaderSize = 20;  // signature, version, '#', chunk size, total size
constexpr std::string_view blocksSignature = "RASTATE";
constexpr Byte blocksVersion = 1;
constexpr std::size_t blockHeaderSize = 8;

FormatError damaged(const std::string& why)
{
    return FormatError("is a damaged RetroArch state: " + why);
}

// Rounds up to a multiple of eight: 13 gives 20 & ~7 = 16, while 0 and 16 stay as they are.
std::size_t padded(std::size_t size)
{
    return (size + 7) & ~std::size_t{7};
}

// "RASTATE" and its version, then blocks of a four-letter name, a length and the data, each padded
// to eight bytes, up to an "END " block; the "MEM " block is the core's state.
ContainerState decodeBlocks(std::vector<Byte> blocks)
{
    if (blocks.size() < 8 || blocks[7] != blocksVersion)
        throw FormatError("is a RetroArch state of version " +
                          std::to_string(blocks.size() < 8 ? 0 : blocks[7]) +
                          ", which this program does not know");
    // Where the "MEM " block's header starts, not its data; if the block occurs twice, the last
    // one counts.
    std::optional<std::size_t> memory;
    std::size_t at = 8;
    for (;;) {
        if (blocks.size() - at < blockHeaderSize)
            throw damaged("a block is cut short");
        const std::size_t size = read32(blocks, at + 4);
        if (namedAt(blocks, at, "END "))
            break;
        if (size > blocks.size() - at - blockHeaderSize)
            throw damaged("a block is cut short");
        if (namedAt(blocks, at, "MEM "))
            memory = at;
        // The last block may lack its padding. Without the limit, `at` could pass the end and the
        // unsigned subtraction above would wrap round.
        at = std::min(blocks.size(), at + blockHeaderSize + padded(size));
    }
    if (!memory)
        throw damaged("it holds no core state");
    const std::size_t data = *memory + blockHeaderSize;
    const std::size_t size = read32(blocks, *memory + 4);
    // Both copies must be taken before the buffer is cut down to the core's state. `rest` starts
    // after the padding and includes the "END " block.
    std::vector<Byte> before(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(*memory));
    const std::size_t after = std::min(blocks.size(), data + padded(size));
    std::vector<Byte> rest(blocks.begin() + static_cast<std::ptrdiff_t>(after), blocks.end());
    // The core's state takes the blocks' buffer, so that it is not copied.
    blocks.resize(data + size);
    blocks.erase(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(data));
    ContainerState inner = decodeCoreState(std::move(blocks), "RetroArch");
    std::string format = "RetroArch with " + inner.format;
    return wrapped(std::move(inner), std::move(format),
                   [before = std::move(before), rest = std::move(rest)](std::span<const Byte> core) {
                       std::vector<Byte> blocks;
                       blocks.reserve(before.size() + blockHeaderSize + padded(core.size()) + rest.size());
                       blocks.insert(blocks.end(), before.begin(), before.end());
                       blocks.insert(blocks.end(), {'M', 'E', 'M', ' '});
                       append32(blocks, static_cast<std::uint32_t>(core.size()));
                       blocks.insert(blocks.end(), core.begin(), core.end());
                       // Zeros up to the next multiple of eight: a core state of 13 bytes gets 3,
                       // though the length written above stays 13.
                       blocks.resize(blocks.size() + padded(core.size()) - core.size(), 0);
                       blocks.insert(blocks.end(), rest.begin(), rest.end());
                       return blocks;
                   });
}

// "#RZIPv", its version and '#', the size of an uncompressed chunk and the total size, then the
// chunks, each its compressed length and a zlib stream.
ContainerState decodeRzip(std::vector<Byte> file)
{
    if (file.size() < rzipHeaderSize)
        throw damaged("its header is cut short");
    if (file[6] != rzipVersion)
        throw FormatError("is a RetroArch state of compression version " + std::to_string(file[6]) +
                          ", which this program does not know");
    const std::span<const Byte> bytes(file);
    const std::size_t chunkSize = read32(bytes, 8);
    const std::uint64_t total = readLittleEndian(bytes, 12, 8);
    // A chunk size of zero would keep the rebuilding loop below from advancing; the limit on the
    // total, 4 GiB, bounds the reserve.
    if (chunkSize == 0 || total > std::uint64_t{1} << 32)
        throw damaged("its header is corrupt");
    std::vector<Byte> data;
    data.reserve(static_cast<std::size_t>(total));
    for (std::size_t at = rzipHeaderSize; data.size() < total;) {
        if (file.size() - at < 4 || read32(bytes, at) > file.size() - at - 4)
            throw damaged("the compressed data ends early");
        const std::size_t packed = read32(bytes, at);
        // The last chunk may be shorter: with chunks of 128 and a total of 300, the final limit is
        // 44.
        const auto chunk = inflated(bytes.subspan(at + 4, packed), Wrapping::Zlib, chunkSize,
                                    std::min<std::size_t>(chunkSize, static_cast<std::size_t>(total) - data.size()));
        if (!chunk)
            throw damaged("the compressed data is corrupt");
        data.insert(data.end(), chunk->begin(), chunk->end());
        at += 4 + packed;
    }
    // The loop ends only once the total is reached, so this catches chunks that gave too much.
    if (data.size() != total)
        throw damaged("its length does not match its header");
    const std::vector<Byte> header(file.begin(), file.begin() + rzipHeaderSize);
    release(file);
    ContainerState inner = startsWith(data, blocksSignature) ? decodeBlocks(std::move(data))
                                                             : decodeCoreState(std::move(data), "RetroArch");
    // Block data already comes back named "RetroArch with ...", and the prefix is not put on
    // twice.
    const std::string format = inner.format.starts_with("RetroArch") ? inner.format
                                                                     : "RetroArch with " + inner.format;
    return wrapped(std::move(inner), format, [header, chunkSize](std::span<const Byte> data) {
        std::vector<Byte> file = header;
        // Only the total changes in the kept header; the chunk size there still matches the chunks
        // cut below.
        writeLittleEndian(file, 12, data.size(), 8);
        for (std::size_t at = 0; at < data.size(); at += chunkSize) {
            const std::size_t size = std::min(chunkSize, data.size() - at);
            const std::vector<Byte> packed =
                deflated(data.subspan(at, size), Wrapping::Zlib, Z_DEFAULT_COMPRESSION);
            append32(file, static_cast<std::uint32_t>(packed.size()));
            file.insert(file.end(), packed.begin(), packed.end());
        }
        return file;
    });
}

}  // namespace

// Versions are not looked at here, so a state of an unknown version is still recognised and the
// decoder reports it.
bool isRetroArchState(std::span<const Byte> head)
{
    return startsWith(head, rzipSignature) || startsWith(head, blocksSignature);
}

// Whatever lacks the compressed signature is taken for blocks, whose letters are not checked
// again, so isRetroArchState must have accepted the file first.
ContainerState decodeRetroArchState(std::vector<Byte> file)
{
    return startsWith(file, rzipSignature) ? decodeRzip(std::move(file)) : decodeBlocks(std::move(file));
}

}  // namespace korvalla
