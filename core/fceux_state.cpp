/*
 * Finds the work RAM in an FCEUX save state and supplies the function that packs the state again
 * after an edit. decodeFceuxState() reads the header, copies or inflates the body and has
 * workRamIn() locate the RAM chunk; a state that fails a check ends in a FormatError. The encode
 * function carries its own copies of the header and of the bytes after the body, so it needs only
 * the edited body.
 */
#include "core/little_endian.h"
#include "core/state_formats.h"
#include "core/zlib_data.h"

#include <zlib.h>

namespace korvalla {

namespace {

constexpr std::size_t headerSize = 16;
// In the header's packed-length field, this marks a body stored as it is.
constexpr std::uint32_t uncompressed = 0xFFFFFFFF;
constexpr Byte cpuSection = 1;

FormatError damaged(const std::string& why)
{
    return FormatError("is a damaged FCEUX state: " + why);
}

// The body is a list of sections (a type byte and a length), each a list of named chunks (four
// bytes of name and a length); the CPU section's "RAM" chunk is the work RAM.
std::size_t workRamIn(std::span<const Byte> body)
{
    std::size_t at = 0, found = 0, count = 0;
    while (at < body.size()) {
        if (body.size() - at < 5)
            throw damaged("a section is cut short");
        const Byte type = body[at];
        const std::size_t size = read32(body, at + 1);
        const std::size_t end = at + 5 + size;
        // The check above left at least 5 bytes, so the subtraction cannot wrap. In a body of 20
        // bytes, a section at 0 may have a size of 15, not 16.
        if (size > body.size() - at - 5)
            throw damaged("a section is cut short");
        // The screen's section is a picture, not chunks.
        for (std::size_t chunk = at + 5; type == cpuSection && chunk < end;) {
            // The first test keeps the length's four bytes inside the section and the subtraction
            // in the second from wrapping.
            if (end - chunk < 8 || read32(body, chunk + 4) > end - chunk - 8)
                throw damaged("a chunk is cut short");
            const std::size_t length = read32(body, chunk + 4);
            // The explicit 4 makes the zero byte part of the name; without it the view would end
            // after "RAM".
            if (namedAt(body, chunk, std::string_view("RAM\0", 4))) {
                if (length != nesWorkRamSize)
                    throw damaged("its work RAM has the wrong size");
                found = chunk + 8;
                ++count;
            }
            chunk += 8 + length;
        }
        at = end;
    }
    // Two RAM chunks are refused like none, since `found` would point only at the last.
    if (count != 1)
        throw damaged("it holds no work RAM");
    return found;
}

}  // namespace

bool isFceuxState(std::span<const Byte> head)
{
    return startsWith(head, "FCSX");
}

ContainerState decodeFceuxState(std::vector<Byte> file)
{
    if (file.size() < headerSize)
        throw damaged("its header is cut short");
    const std::span<const Byte> bytes(file);
    const std::size_t bodySize = read32(bytes, 4);
    const std::uint32_t packedSize = read32(bytes, 12);
    std::vector<Byte> body;
    if (packedSize == uncompressed) {
        if (file.size() - headerSize < bodySize)
            throw damaged("the file ends early");
        body.assign(file.begin() + headerSize, file.begin() + headerSize + bodySize);
    } else {
        if (file.size() - headerSize < packedSize)
            throw damaged("the compressed data ends early");
        auto unpacked = inflated(bytes.subspan(headerSize, packedSize), Wrapping::Zlib, bodySize, bodySize);
        if (!unpacked || unpacked->size() != bodySize)
            throw damaged("the compressed data is corrupt");
        body = std::move(*unpacked);
    }
    const std::size_t workRamAt = workRamIn(body);
    const std::vector<Byte> header(file.begin(), file.begin() + headerSize);
    // With a packed size of 1000, a file of 1020 bytes has its rest from 16 + 1000 = 1016 on, 4
    // bytes that encode puts back at the end.
    const std::vector<Byte> rest(file.begin() + headerSize +
                                     (packedSize == uncompressed ? bodySize : packedSize),
                                 file.end());
    ContainerState state{"FCEUX", nesConsole, std::move(body), workRamAt, nesWorkRamSize, {}};
    state.encode = [header, rest, compressed = packedSize != uncompressed](std::span<const Byte> body) {
        std::vector<Byte> file;
        file.reserve(header.size() + body.size() + rest.size());
        file.insert(file.end(), header.begin(), header.end());
        write32(file, 4, static_cast<std::uint32_t>(body.size()));
        if (compressed) {
            const std::vector<Byte> packed = deflated(body, Wrapping::Zlib, Z_DEFAULT_COMPRESSION);
            // The packed length varies with the content, so it is written anew; an uncompressed
            // state keeps the marker that its copied header already has here.
            write32(file, 12, static_cast<std::uint32_t>(packed.size()));
            file.insert(file.end(), packed.begin(), packed.end());
        } else {
            file.insert(file.end(), body.begin(), body.end());
        }
        file.insert(file.end(), rest.begin(), rest.end());
        return file;
    };
    return state;
}

}  // namespace korvalla
