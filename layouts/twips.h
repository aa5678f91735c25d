#pragma once

namespace korvalla::layouts {

// Twips, the layouts' unit of places and sizes: 15 make one logical pixel at 96 dpi.
inline constexpr int twipsPerPixel = 15;

// A place and size in twips.
struct TwipsRect {
    int left, top, width, height;
};

}  // namespace korvalla::layouts
