#include "core/little_endian.h"
#include "core/state_formats.h"
#include "core/zlib_data.h"

#include <zlib.h>

#include <array>

namespace korvalla {

namespace {

constexpr std::size_t chunkHeaderSize = 8;
constexpr Byte stored = 0;
constexpr Byte zlibCompressed = 1;

FormatError damaged(const std::string& why)
{
    return FormatError("is a damaged Nestopia state: " + why);
}

// The one chunk named `id` among the chunks from `first` to `end`: where its header lies.
std::size_t findChunk(std::span<const Byte> bytes, std::size_t first, std::size_t end, std::string_view id)
{
    std::optional<std::size_t> found;
    for (std::size_t at = first; at < end;) {
        if (end - at < chunkHeaderSize || read32(bytes, at + 4) > end - at - chunkHeaderSize)
            throw damaged("a chunk is cut short");
        if (namedAt(bytes, at, id)) {
            if (found)
                throw damaged("it holds two work RAMs");
            found = at;
        }
        at += chunkHeaderSize + read32(bytes, at + 4);
    }
    if (!found)
        throw damaged("it holds no work RAM");
    return *found;
}

}  // namespace

bool isNestopiaState(std::span<const Byte> head)
{
    return startsWith(head, std::string_view("NST\x1a", 4));
}

// The work RAM is the CPU chunk's "RAM" chunk: a byte that says whether zlib compressed it, then the
// 2 KiB. A compressed one is decoded stored, and stored again only if Nestopia would have: when it
// compresses to fewer bytes than the stored form.
ContainerState decodeNestopiaState(std::vector<Byte> file)
{
    const std::span<const Byte> bytes(file);
    if (file.size() < chunkHeaderSize || read32(bytes, 4) > file.size() - chunkHeaderSize)
        throw damaged("the file ends early");
    const std::size_t end = chunkHeaderSize + read32(bytes, 4);
    const std::size_t cpu = findChunk(bytes, chunkHeaderSize, end, std::string_view("CPU\0", 4));
    const std::size_t ram = findChunk(bytes, cpu + chunkHeaderSize, cpu + chunkHeaderSize + read32(bytes, cpu + 4),
                                      std::string_view("RAM\0", 4));
    const std::size_t ramSize = read32(bytes, ram + 4);
    const std::size_t data = ram + chunkHeaderSize;
    if (ramSize < 1)
        throw damaged("its work RAM is missing");
    // The lengths of the chunks around the work RAM, which change with the compressed size.
    const std::array<std::size_t, 3> lengths{4, cpu + 4, ram + 4};

    if (file[data] == stored) {
        if (ramSize != 1 + nesWorkRamSize)
            throw damaged("its work RAM has the wrong size");
        return {"Nestopia", nesConsole, std::move(file), data + 1, nesWorkRamSize, {}};
    }
    if (file[data] != zlibCompressed)
        throw damaged("its work RAM is packed in an unknown way");
    auto workRam = inflated(bytes.subspan(data + 1, ramSize - 1), Wrapping::Zlib, nesWorkRamSize, nesWorkRamSize);
    if (!workRam || workRam->size() != nesWorkRamSize)
        throw damaged("its work RAM is corrupt");

    auto withRam = [lengths, data](std::span<const Byte> state, std::size_t oldSize, Byte packing,
                                   std::span<const Byte> ram) {
        std::vector<Byte> result(state.begin(), state.begin() + static_cast<std::ptrdiff_t>(data));
        result.push_back(packing);
        result.insert(result.end(), ram.begin(), ram.end());
        result.insert(result.end(), state.begin() + static_cast<std::ptrdiff_t>(data + oldSize), state.end());
        const std::int64_t growth = static_cast<std::int64_t>(1 + ram.size()) - static_cast<std::int64_t>(oldSize);
        for (const std::size_t length : lengths)
            write32(result, length, static_cast<std::uint32_t>(read32(result, length) + growth));
        return result;
    };
    std::vector<Byte> content = withRam(file, ramSize, stored, *workRam);
    ContainerState state{"Nestopia", nesConsole, std::move(content), data + 1, nesWorkRamSize, {}};
    state.encode = [withRam, data](std::span<const Byte> content) {
        const std::span<const Byte> ram(content.data() + data + 1, nesWorkRamSize);
        const std::vector<Byte> packed = deflated(ram, Wrapping::Zlib, Z_BEST_COMPRESSION);
        if (packed.size() > nesWorkRamSize - 1)
            return std::vector<Byte>(content.begin(), content.end());
        return withRam(content, 1 + nesWorkRamSize, zlibCompressed, packed);
    };
    return state;
}

}  // namespace korvalla
