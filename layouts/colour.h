#pragma once

#include <cstdint>

namespace korvalla::ui {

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

// 15 twips make one logical pixel at 96 dpi.
inline constexpr int twipsPerPixel = 15;

// A place and size in twips.
struct TwipsRect {
    int left, top, width, height;
};

}  // namespace korvalla::ui
