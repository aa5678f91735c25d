#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>

#include <cstdint>

class QWidget;

namespace korvalla::ui {

// A colour as a window table gives it: a fixed RGB value, or one of the system's colour roles,
// looked up on the platform when the window is built.
struct Colour {
    enum class Kind { Unset, Rgb, WindowText, WindowFrame, MenuText, ActiveBorder };

    Kind kind = Kind::Unset;
    std::uint32_t rgb = 0;

    bool isSet() const { return kind != Kind::Unset; }
    QColor toQColor() const;
};

constexpr Colour rgb(std::uint32_t value) { return {Colour::Kind::Rgb, value}; }
inline constexpr Colour systemWindowText{Colour::Kind::WindowText};
inline constexpr Colour systemWindowFrame{Colour::Kind::WindowFrame};
inline constexpr Colour systemMenuText{Colour::Kind::MenuText};
inline constexpr Colour systemActiveBorder{Colour::Kind::ActiveBorder};

// The contrast of two colours as WCAG measures it: 1 for the same colour, 21 for black and white.
double contrastOf(const QColor& a, const QColor& b);

// The palette the windows' design was drawn with: the desktop's while it is light or a
// high-contrast scheme; on a dark desktop Qt's own light palette, since the design's fixed colours
// assume light system colours and light platform faces beside them.
QPalette designPalette();

// Gives a window's client area the design's palette, for it and every control on it.
void useDesignPalette(QWidget* client);

// Sets one colour role of the widget's palette; an unset colour leaves the platform's.
void paint(QWidget* widget, QPalette::ColorRole role, const Colour& colour);

// Paints the face of a button or a list in the colour, when it is set. Windows' own style draws
// such faces in its theme's colours whatever the palette says, so these controls are drawn by
// Fusion, which paints them, on every platform.
void paintFace(QWidget* widget, const Colour& colour);

// Keeps the widget's text in `text` readable on its `background`: the scheme's colour where it reads
// there (4.5:1, as WCAG asks of text), else black or white, whichever reads better; a
// high-contrast scheme's white text would stand on a designed grey face at 1.3:1. paintFace() does
// this for the face it paints.
void keepTextReadable(QWidget* widget, QPalette::ColorRole background, QPalette::ColorRole text);

// Fills the widget's background with the colour, when it is set.
void paintBackground(QWidget* widget, const Colour& colour);

// 15 twips make one logical pixel at 96 dpi.
inline constexpr int twipsPerPixel = 15;

// A place and size in twips.
struct TwipsRect {
    int left, top, width, height;

    QRect toPixels() const
    {
        return {left / twipsPerPixel, top / twipsPerPixel, width / twipsPerPixel, height / twipsPerPixel};
    }
};

// Barbedor T, bold italic, at the given point size; where it is not installed, Liberation Serif
// Bold Italic stands in.
QFont barbedorFont(double pointSize);

}  // namespace korvalla::ui
