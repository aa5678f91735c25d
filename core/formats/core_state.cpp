/*
 * Passes a core's state, once out of RetroArch's wrapping, to the decoder whose signature it
 * begins with. RetroArch's own signatures and gzip's are not tried, so containers cannot nest
 * without end.
 */
#include "core/formats/formats.h"

namespace korvalla {

ContainerState decodeCoreState(std::vector<Byte> state, std::string_view container)
{
    if (isNestopiaState(state))
        return decodeNestopiaState(std::move(state));
    if (isBsnesState(state))
        return decodeBsnesState(std::move(state));
    if (isSnes9xState(state))
        return decodeSnes9xState(std::move(state));
    if (isFceummState(state))
        return decodeFceummState(std::move(state));
    throw FormatError("is a " + std::string(container) +
                      " state of an emulator core this program does not read");
}

}  // namespace korvalla
