/*
 * Inflates a gzip file, gives the result to Mednafen's or snes9x's decoder and adds the
 * compression as the outermost layer. encodeLayer() compresses the state anew and puts the bytes
 * that followed the first member after it.
 */
#include "core/formats/formats.h"
#include "core/formats/little_endian.h"
#include "core/formats/zlib_data.h"

#include <zlib.h>

namespace korvalla {

namespace {

constexpr Byte gzipMagic[] = {0x1F, 0x8B, 0x08};

FormatError damaged(const std::string& why)
{
    return FormatError("is a damaged compressed save state: " + why);
}

}  // namespace

bool isGzipFile(std::span<const Byte> head)
{
    return head.size() >= 3 && std::equal(std::begin(gzipMagic), std::end(gzipMagic), head.begin());
}

// The first gzip member holds the state; whatever follows it (another member, other bytes) stays
// as it is.
ContainerState decodeGzipFile(std::vector<Byte> file)
{
    // gzip ends with the length of what it holds, which spares the buffer's growing.
    const std::size_t expected = file.size() >= 4 ? read32(file, file.size() - 4) : 0;
    // The expected size is only a hint: if other bytes follow the first member, it is read from
    // those. The limit is largestState.
    Inflated state = inflated(file, Wrapping::Gzip, largestState, expected);
    if (state.result == Inflated::Result::TooLarge)
        throw damaged("it inflates to more than a save state holds");
    if (state.result != Inflated::Result::Whole)
        throw damaged("the gzip data is cut short or corrupt");
    // `consumed` is where the first member ended; the rest must be copied before the file's buffer
    // is released.
    std::vector<Byte> rest(file.begin() + static_cast<std::ptrdiff_t>(state.consumed), file.end());
    release(file);
    // Only these two are tried, so gzip inside gzip is refused.
    if (!isMednafenState(state.bytes) && !isSnes9xState(state.bytes))
        throw FormatError("is a gzip file that holds no save state this program reads");
    ContainerState inner = isMednafenState(state.bytes) ? decodeMednafenState(std::move(state.bytes))
                                                        : decodeSnes9xState(std::move(state.bytes));
    // Goes last because layers are listed from the innermost outwards.
    inner.layers.push_back(GzipMember{std::move(rest)});
    return inner;
}

std::vector<Byte> encodeLayer(const GzipMember& layer, std::span<const Byte> state)
{
    std::vector<Byte> file = deflated(state, Wrapping::Gzip, Z_DEFAULT_COMPRESSION);
    file.insert(file.end(), layer.after.begin(), layer.after.end());
    return file;
}

}  // namespace korvalla
