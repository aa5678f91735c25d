#pragma once

#include "layouts/colour.h"
#include "layouts/twips.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>


class QWidget;

namespace korvalla::ui {

// The colour as the platform shows it: a system colour's role looked up in the design's palette.
QColor toQColor(const layouts::Colour& colour);

// The place in logical pixels.
inline QRect toPixels(const layouts::TwipsRect& place)
{
    using layouts::twipsPerPixel;
    return {place.left / twipsPerPixel, place.top / twipsPerPixel, place.width / twipsPerPixel,
            place.height / twipsPerPixel};
}

// The contrast of two colours as WCAG measures it: 1 for the same colour, 21 for black and white.
double contrastOf(const QColor& a, const QColor& b);

// The palette the windows' design was drawn with: the desktop's while it is light or a
// high-contrast scheme; on a dark desktop Qt's own light palette, since the design's fixed colours
// assume light system colours and light platform faces beside them.
QPalette designPalette();

// Gives a window's client area the design's palette, for it and every control on it.
void useDesignPalette(QWidget* client);

// Sets one colour role of the widget's palette; an unset colour leaves the platform's.
void paint(QWidget* widget, QPalette::ColorRole role, const layouts::Colour& colour);

// Paints the face of a button or a list in the colour, when it is set. Windows' own style draws
// such faces in its theme's colours whatever the palette says, so these controls are drawn by
// Fusion, which paints them, on every platform.
void paintFace(QWidget* widget, const layouts::Colour& colour);

// Keeps the widget's text in `text` readable on its `background`: the scheme's colour where it reads
// there (4.5:1, as WCAG asks of text), else black or white, whichever reads better; a
// high-contrast scheme's white text would stand on a designed grey face at 1.3:1. paintFace() does
// this for the face it paints.
void keepTextReadable(QWidget* widget, QPalette::ColorRole background, QPalette::ColorRole text);

// Fills the widget's background with the colour, when it is set.
void paintBackground(QWidget* widget, const layouts::Colour& colour);

// Barbedor T, bold italic, at the given point size; where it is not installed, Liberation Serif
// Bold Italic stands in.
QFont barbedorFont(double pointSize);

}  // namespace korvalla::ui
