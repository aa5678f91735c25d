#include "core/formats/formats.h"
#include "core/formats/state_parts.h"

namespace korvalla {

namespace {

constexpr std::string_view format = "snes9x";
constexpr std::string_view signature = "#!s9xsnp:";
constexpr std::size_t headerSize = 14;  // the signature, four digits of version, a line break
// The versions snes9x 1.5 and later write, and read back.
constexpr unsigned firstVersion = 6;
constexpr unsigned lastVersion = 12;
constexpr Framing blocks{.kind = "block", .nameSize = 3, .lengthSize = 6, .decimalLength = true};

}  // namespace

bool isSnes9xState(std::span<const Byte> head)
{
    return startsWith(head, signature);
}

// The blocks fill the state to its end; the "RAM" block is the work RAM, as it lies in the console.
ContainerState decodeSnes9xState(std::vector<Byte> state)
{
    const StateParts parts(state, format);
    if (state.size() < headerSize || state[headerSize - 1] != '\n')
        throw parts.damaged("its header is cut short");
    unsigned version = 0;
    for (std::size_t at = signature.size(); at < headerSize - 1; ++at) {
        if (state[at] < '0' || state[at] > '9')
            throw parts.damaged("its header is corrupt");
        version = version * 10 + (state[at] - '0');
    }
    if (version < firstVersion || version > lastVersion)
        throw unknownVersion("a snes9x state of version " + std::to_string(version));
    const Part ram = parts.only(parts.list(headerSize, state.size(), blocks), "RAM", "work RAM");
    if (ram.size != snesConsole.workRamSize)
        throw parts.damaged("its work RAM has the wrong size");
    return {std::string(format), &snesConsole, std::move(state), ram.data, {}};
}

}  // namespace korvalla
