/*
 * Finds which emulator's container a file is and hands it to that format's decoder. One table
 * pairs each recogniser with its decoder, and both isContainer() and decodeContainer() walk it, so
 * they agree on what is readable. For a state held inside another container, decodeCoreState()
 * decodes the inner part and wrapped() joins the two encoders.
 */
#include "core/container_state.h"

#include "core/state_formats.h"

namespace korvalla {

namespace {

struct Format {
    bool (*recognises)(std::span<const Byte> head);
    ContainerState (*decode)(std::vector<Byte> file);
};

// The first recogniser that accepts the bytes decides, so the order matters if two could accept
// the same file.
constexpr Format formats[] = {
    {isFceuxState, decodeFceuxState},
    {isMednafenState, decodeMednafenState},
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
    for (const Format& format : formats)
        if (format.recognises(file))
            return format.decode(std::move(file));
    throw FormatError("is not a save state this program reads");
}

ContainerState decodeCoreState(std::vector<Byte> data, std::string_view container)
{
    if (isNestopiaState(data))
        return decodeNestopiaState(std::move(data));
    if (isBsnesState(data))
        return decodeBsnesState(std::move(data));
    throw FormatError("is a " + std::string(container) +
                      " state of an emulator core this program does not read");
}

ContainerState wrapped(ContainerState inner, std::string format,
                       std::function<std::vector<Byte>(std::span<const Byte> innerBytes)> encodeOuter)
{
    inner.format = std::move(format);
    // Without an encoder the inner content already is the inner file's bytes, so the outer encoder
    // can take it directly.
    if (!inner.encode) {
        inner.encode = std::move(encodeOuter);
        return inner;
    }
    // Encoding undoes decoding from the inside out: the inner file is rebuilt first, then packed
    // into the outer one.
    inner.encode = [encodeInner = std::move(inner.encode),
                    encodeOuter = std::move(encodeOuter)](std::span<const Byte> content) {
        return encodeOuter(encodeInner(content));
    };
    return inner;
}

}  // namespace korvalla
