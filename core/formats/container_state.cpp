/*
 * Picks the decoder for a file by its first bytes, and for writing wraps the content in its layers
 * again. isContainer() and decodeContainer() go through the same table, in order, so a file that
 * the first accepts has a decoder in the second. Encoding needs no table, because a layer's own
 * type selects its encodeLayer().
 */
#include "core/formats/container_state.h"

#include "core/formats/formats.h"

#include <new>

namespace korvalla {

namespace {

struct Format {
    bool (*recognises)(std::span<const Byte> head);
    ContainerState (*decode)(std::vector<Byte> file);
};

constexpr Format formats[] = {
    {isFceuxState, decodeFceuxState},
    {isFceummState, decodeFceummState},
    {isSnes9xState, decodeSnes9xState},
    {isMednafenState, decodeMednafenState},
    {isGzipFile, decodeGzipFile},
    {isNestopiaState, decodeNestopiaState},
    {isBsnesState, decodeBsnesState},
    {isRetroArchState, decodeRetroArchState},
};

}  // namespace

bool isContainer(std::span<const Byte> head)
{
    for (const Format& format : formats)
        if (format.recognises(head))
            return true;
    return false;
}

ContainerState decodeContainer(std::vector<Byte> file)
{
    try {
        for (const Format& format : formats)
            if (format.recognises(file))
                return format.decode(std::move(file));
    } catch (const std::bad_alloc&) {
        // A damaged length can ask for a huge buffer, so a failed allocation becomes a refusal
        // like the others.
        throw FormatError("needs more memory to be read than there is, so it cannot be a save state");
    }
    throw FormatError("is not a save state this program reads");
}

std::vector<Byte> encodeContainer(const ContainerState& state)
{
    if (state.layers.empty())
        return state.content;
    std::vector<Byte> bytes;
    std::span<const Byte> inner = state.content;
    for (const ContainerLayer& layer : state.layers) {
        bytes = std::visit([&](const auto& each) { return encodeLayer(each, inner); }, layer);
        // `inner` views `bytes` during the next turn; that is sound because encodeLayer() returns
        // a finished vector before the assignment gives up the old one.
        inner = bytes;
    }
    return bytes;
}

}  // namespace korvalla
