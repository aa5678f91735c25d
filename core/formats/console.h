#pragma once

#include "core/file_calls.h"

#include <string_view>

namespace korvalla {

// A console, and where its work RAM lies in the plain save states that the game tables were written
// for: the table offset of work RAM address 0, and the work RAM's size.
struct Console {
    std::string_view name;  // "NES", "SNES"
    Offset workRamInPlainState;
    std::size_t workRamSize;
};

// Nesticle keeps the cartridge's 8 KiB battery RAM first and the NES's 2 KiB work RAM ($0000-$07FF)
// right after it; ZSNES keeps the SNES's 128 KiB work RAM ($7E0000-$7FFFFF) after a header of
// 0xC13 bytes.
inline constexpr Console nesConsole{"NES", 0x2000, 0x800};
inline constexpr Console snesConsole{"SNES", 0xC13, 0x20000};

}  // namespace korvalla
