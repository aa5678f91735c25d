#pragma once

#include "core/container_state.h"

namespace korvalla {

// Nesticle keeps the cartridge's 8 KiB battery RAM first and the NES's 2 KiB work RAM ($0000-$07FF)
// right after it; ZSNES keeps the SNES's 128 KiB work RAM ($7E0000-$7FFFFF) after a header of
// 0xC13 bytes.
inline constexpr Console nesConsole{"NES", 0x2000, 0x800};
inline constexpr Console snesConsole{"SNES", 0xC13, 0x20000};

}  // namespace korvalla
