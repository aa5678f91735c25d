#pragma once

#include <cstdint>

namespace korvalla::layouts {

// A colour as a window table gives it: a fixed RGB value, or one of the system's colour roles,
// looked up on the platform when the window is built.
struct Colour {
    enum class Kind { Unset, Rgb, WindowText, WindowFrame, MenuText, ActiveBorder };

    Kind kind = Kind::Unset;
    std::uint32_t rgb = 0;

    bool isSet() const { return kind != Kind::Unset; }
};

constexpr Colour rgb(std::uint32_t value) { return {Colour::Kind::Rgb, value}; }
inline constexpr Colour systemWindowText{Colour::Kind::WindowText};
inline constexpr Colour systemWindowFrame{Colour::Kind::WindowFrame};
inline constexpr Colour systemMenuText{Colour::Kind::MenuText};
inline constexpr Colour systemActiveBorder{Colour::Kind::ActiveBorder};

// The value a colour had in the light scheme the design was drawn with: a system colour's classic
// value, which a platform may show in its own scheme's colour instead.
constexpr std::uint32_t designRgb(const Colour& colour)
{
    switch (colour.kind) {
    case Colour::Kind::Rgb:
        return colour.rgb;
    case Colour::Kind::WindowFrame:
        return 0x646464;
    case Colour::Kind::ActiveBorder:
        return 0xB4B4B4;
    case Colour::Kind::WindowText:
    case Colour::Kind::MenuText:
    case Colour::Kind::Unset:
        break;
    }
    return 0x000000;
}

}  // namespace korvalla::layouts
