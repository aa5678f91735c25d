/*
 * Lists the fixture states, reads one by its file name from the fixtures folder, and computes the
 * byte that each probed RAM address held.
 */
#include "tests/fixture_states.h"

namespace korvalla::testing {

const std::vector<FixtureState>& fixtureStates()
{
    static const std::vector<FixtureState> states{
        {"fceux.fc0", "FCEUX", "NES"},
        {"mednafen-nes.mc0", "Mednafen", "NES"},
        {"mednafen-snes.mca", "Mednafen", "SNES"},
        {"mednafen-snes-faust.mca", "Mednafen", "SNES"},
        {"nestopia-core.nst", "Nestopia", "NES"},
        {"retroarch-nestopia.state", "RetroArch with Nestopia", "NES"},
        {"retroarch-bsnes-mercury.state", "RetroArch with bsnes-mercury", "SNES"},
        {"fceumm-core.fcs", "FCEUmm", "NES"},
        {"snes9x.000", "snes9x", "SNES"},
        {"retroarch-snes9x.state", "RetroArch with snes9x", "SNES"},
    };
    return states;
}

Bytes fixtureBytes(const std::string& file)
{
    return readFile(nameOfPath(platformPath(KORVALLA_FIXTURES) / platformPath(file)));
}

// The high byte is mixed in so that addresses with equal low bytes differ: 0x0123 gives 0x23 ^
// 0x11 = 0x32.
std::uint8_t nesProbeByte(unsigned address)
{
    return static_cast<std::uint8_t>((address & 0xFF) ^ (0x11 * (address >> 8)));
}

// The cast keeps the sum's low eight bits: 0x1FFF gives 0xFF + 0x20F = 0x30E, so 0x0E.
std::uint8_t snesProbeByte(unsigned address)
{
    return static_cast<std::uint8_t>((address & 0xFF) + 0x11 * (address >> 8));
}

}  // namespace korvalla::testing
