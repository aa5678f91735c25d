#include "core/formats/formats.h"
#include "core/formats/little_endian.h"

#include <array>
#include <bit>
#include <cstring>

namespace korvalla {

namespace {

constexpr std::uint32_t knownVersion = 27;
constexpr std::size_t headerSize = 600;       // signature, version, hash, description, profile
constexpr std::size_t profileAt = 584;
constexpr std::size_t profileSize = 16;
// The state holds no lengths: after the header come the cartridge's RAM, then the system's and
// the CPU's registers (always this many bytes), then the work RAM, then a tail whose length each
// profile fixes. So the cartridge RAM's size, and with it the work RAM's place, follow from the
// state's length; a cartridge with chips of its own makes the tail longer, and is refused.
constexpr std::size_t registersSize = 10315;
constexpr std::size_t largestCartridgeRam = 512 * 1024;
// Numbers on either side of the work RAM tell a state of the length it should have from one cut
// short or lengthened: right after the cartridge RAM, the system's region and expansion port (each
// 0 or 1); right after the work RAM, a number of the CPU's whose range each profile fixes. Each is
// four bytes.
constexpr std::size_t expansionAt = 4;

struct Profile {
    std::string_view name;
    std::size_t tailSize;
    std::size_t cpuNumberAt;  // after the work RAM
    std::uint32_t cpuNumberMost;
    std::uint32_t cpuNumberLeast;
};

constexpr std::array<Profile, 3> profiles{{
    {"Accuracy", 147697, 0, 2, 1},      // the CPU's version
    {"Balanced", 233861, 0, 2, 1},
    {"Performance", 178954, 4, 512, 0}, // the length of its event queue, of at most 512
}};

bool numberWithin(std::span<const Byte> state, std::size_t at, std::uint32_t first, std::uint32_t last)
{
    const std::uint32_t value = read32(state, at);
    return value >= first && value <= last;
}

}  // namespace

bool isBsnesState(std::span<const Byte> head)
{
    return startsWith(head, "BST1");
}

ContainerState decodeBsnesState(std::vector<Byte> file)
{
    if (file.size() < headerSize)
        throw FormatError("is a damaged bsnes-mercury state: its header is cut short");
    const std::uint32_t version = read32(file, 4);
    if (version != knownVersion)
        throw unknownVersion("a bsnes-mercury state of version " + std::to_string(version));
    char profileName[profileSize + 1] = {};
    std::memcpy(profileName, file.data() + profileAt, profileSize);
    const Profile* profile = nullptr;
    for (const Profile& p : profiles)
        if (p.name == profileName)
            profile = &p;
    if (!profile)
        throw FormatError("is a bsnes state of the profile \"" + std::string(profileName) +
                          "\", whose work RAM this program cannot place");
    const std::size_t fixed = headerSize + registersSize + snesConsole.workRamSize + profile->tailSize;
    const std::size_t cartridgeRam = file.size() >= fixed ? file.size() - fixed : largestCartridgeRam + 1;
    const std::size_t system = headerSize + cartridgeRam;
    const std::size_t workRam = system + registersSize;
    if (cartridgeRam > largestCartridgeRam || (cartridgeRam != 0 && !std::has_single_bit(cartridgeRam)) ||
        !numberWithin(file, system, 0, 1) || !numberWithin(file, system + expansionAt, 0, 1) ||
        !numberWithin(file, workRam + snesConsole.workRamSize + profile->cpuNumberAt, profile->cpuNumberLeast,
                 profile->cpuNumberMost))
        throw FormatError("is a bsnes-mercury state whose work RAM cannot be placed (a cartridge "
                          "with extra chips, or a damaged state)");
    return {"bsnes-mercury", &snesConsole, std::move(file), workRam, {}};
}

}  // namespace korvalla
