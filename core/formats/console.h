#pragma once

#include "core/file_calls.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace korvalla {

// A console, and where its work RAM lies in the plain save states that the game tables were written
// for: the table offset of work RAM address 0, and the work RAM's size; and where the console's
// processor sees it, which is where a running game's memory map puts it.
struct Console {
    std::string_view name;  // "NES", "SNES"
    Offset workRamInPlainState;
    std::size_t workRamSize;
    Offset workRamOnBus;

    // The place in the work RAM that a table offset names, if the work RAM holds it.
    constexpr std::optional<std::size_t> workRamIndex(Offset offset) const
    {
        if (offset < workRamInPlainState || offset - workRamInPlainState >= workRamSize)
            return std::nullopt;
        return static_cast<std::size_t>(offset - workRamInPlainState);
    }
};

// A table offset as messages write it: "0x104C".
inline std::string offsetText(Offset offset)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(offset));
    return text;
}

// Nesticle keeps the cartridge's 8 KiB battery RAM first and the NES's 2 KiB work RAM ($0000-$07FF)
// right after it; ZSNES keeps the SNES's 128 KiB work RAM ($7E0000-$7FFFFF) after a header of
// 0xC13 bytes.
inline constexpr Console nesConsole{"NES", 0x2000, 0x800, 0x0000};
inline constexpr Console snesConsole{"SNES", 0xC13, 0x20000, 0x7E0000};

}  // namespace korvalla
