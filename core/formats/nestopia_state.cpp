#include "core/formats/formats.h"
#include "core/formats/little_endian.h"
#include "core/formats/state_parts.h"
#include "core/formats/zlib_data.h"

#include <zlib.h>

#include <array>

namespace korvalla {

namespace {

constexpr std::string_view format = "Nestopia";
constexpr Framing chunks{.kind = "chunk", .nameSize = 4};
constexpr Byte stored = 0;
constexpr Byte zlibCompressed = 1;

// The state with the work RAM chunk's `oldSize` bytes of data replaced by `packing` and `ram`, and
// the lengths around it moved on by the difference.
std::vector<Byte> withRam(const NestopiaPackedRam& layer, std::span<const Byte> state, std::size_t oldSize,
                          Byte packing, std::span<const Byte> ram)
{
    std::vector<Byte> result(state.begin(), state.begin() + static_cast<std::ptrdiff_t>(layer.data));
    result.push_back(packing);
    result.insert(result.end(), ram.begin(), ram.end());
    result.insert(result.end(), state.begin() + static_cast<std::ptrdiff_t>(layer.data + oldSize), state.end());
    const std::int64_t growth = static_cast<std::int64_t>(1 + ram.size()) - static_cast<std::int64_t>(oldSize);
    for (const std::size_t length : layer.lengths)
        write32(result, length, static_cast<std::uint32_t>(read32(result, length) + growth));
    return result;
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
    const StateParts parts(file, format);
    // One chunk holds all the others; the bytes after it (the core of RetroArch's web players
    // adds eight) stay as they are.
    const std::size_t length = parts.number32(4, "its header");
    if (length > file.size() - 8)
        throw parts.damaged("the file ends early");
    const Part all = parts.list(0, 8 + length, chunks).front();
    const Part cpu = parts.only(parts.list(all.data, all.end(), chunks), "CPU", "CPU chunk");
    const Part ram = parts.only(parts.list(cpu.data, cpu.end(), chunks), "RAM", "work RAM");
    if (ram.size < 1)
        throw parts.damaged("its work RAM is missing");
    const std::size_t data = ram.data;
    const std::size_t ramSize = ram.size;
    // The lengths of the chunks around the work RAM, which change with the compressed size.
    const std::array<std::size_t, 3> lengths{all.lengthAt, cpu.lengthAt, ram.lengthAt};

    if (file[data] == stored) {
        if (ramSize != 1 + nesConsole.workRamSize)
            throw parts.damaged("its work RAM has the wrong size");
        return {std::string(format), &nesConsole, std::move(file), data + 1, {}};
    }
    if (file[data] != zlibCompressed)
        throw parts.damaged("its work RAM is packed in an unknown way");
    Inflated workRam = inflated(std::span<const Byte>(file).subspan(data + 1, ramSize - 1), Wrapping::Zlib,
                                nesConsole.workRamSize, nesConsole.workRamSize);
    if (workRam.result != Inflated::Result::Whole || workRam.bytes.size() != nesConsole.workRamSize)
        throw parts.damaged("its work RAM is corrupt");

    const NestopiaPackedRam layer{data, {lengths.begin(), lengths.end()}};
    std::vector<Byte> content = withRam(layer, file, ramSize, stored, workRam.bytes);
    ContainerState state{std::string(format), &nesConsole, std::move(content), data + 1, {}};
    state.layers.push_back(layer);
    return state;
}

// Stored again compressed only where Nestopia would have: when that is shorter than the stored form.
std::vector<Byte> encodeLayer(const NestopiaPackedRam& layer, std::span<const Byte> content)
{
    const std::span<const Byte> ram(content.data() + layer.data + 1, nesConsole.workRamSize);
    const std::vector<Byte> packed = deflated(ram, Wrapping::Zlib, Z_BEST_COMPRESSION);
    if (packed.size() > nesConsole.workRamSize - 1)
        return std::vector<Byte>(content.begin(), content.end());
    return withRam(layer, content, 1 + nesConsole.workRamSize, zlibCompressed, packed);
}

}  // namespace korvalla
