#pragma once

#include "tests/test_files.h"

#include <string>
#include <vector>

namespace korvalla::testing {

// Save states written by the emulators themselves, running the test cartridges of
// tests/emulators: at the moment of the state, each byte of the NES's work RAM held
// `nesProbeByte(address)` and each of the first 8 KiB of the SNES's `snesProbeByte(address)`.
struct FixtureState {
    const char* file;     // in tests/fixtures
    const char* format;   // as the editor names it
    const char* console;  // "NES" or "SNES"
};

const std::vector<FixtureState>& fixtureStates();
Bytes fixtureBytes(const std::string& file);

std::uint8_t nesProbeByte(unsigned address);
std::uint8_t snesProbeByte(unsigned address);

}  // namespace korvalla::testing
