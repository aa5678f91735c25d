#include "core/formats/formats.h"
#include "core/formats/state_parts.h"

namespace korvalla {

namespace {

constexpr std::string_view format = "FCEUmm";
constexpr std::size_t headerSize = 16;
// FCEUmm numbers itself as the FCE Ultra it grew from: 0.98.13 writes 9813.
constexpr std::uint32_t firstVersion = 9800;
constexpr std::uint32_t lastVersion = 9899;

}  // namespace

bool isFceummState(std::span<const Byte> head)
{
    return startsWith(head, std::string_view("FCS\xFF", 4));
}

// The body is FCEUX's, stored as it is, so the work RAM is edited where it lies. FCEUmm takes no
// state whose length is off by a byte, so one whose body does not fill the file is damaged.
ContainerState decodeFceummState(std::vector<Byte> state)
{
    const StateParts header(state, format);
    const std::uint32_t bodySize = header.number32(4, "its header");
    const std::uint32_t version = header.number32(8, "its header");
    if (version < firstVersion || version > lastVersion)
        throw unknownVersion("an FCEUmm state of version " + std::to_string(version));
    if (bodySize != state.size() - headerSize)
        throw header.damaged("its length does not match its header");
    const std::size_t workRamAt =
        headerSize + fceuWorkRamIn(std::span<const Byte>(state).subspan(headerSize), format);
    return {std::string(format), &nesConsole, std::move(state), workRamAt, {}};
}

}  // namespace korvalla
