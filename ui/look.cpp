#include "ui/look.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace korvalla::ui {

QColor toQColor(const layouts::Colour& colour)
{
    // Qt's palette has a role for window text only; the others keep their classic values.
    if (!colour.isSet())
        return {};
    if (colour.kind == layouts::Colour::Kind::WindowText)
        return designPalette().color(QPalette::WindowText);
    return QColor::fromRgb(layouts::designRgb(colour));
}

// The contrast of two colours as WCAG measures it: 1 for the same colour, 21 for black and white.
double contrastOf(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& colour) {
        auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double lighter = std::max(luminance(a), luminance(b)), darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

namespace {

// Qt's own light palette, whatever the desktop's theme: a dark theme darkens the style's standard
// palette too.
QPalette lightPalette()
{
    const QColor background(239, 239, 239), disabledText(190, 190, 190);
    const QColor dark = background.darker(150), mid = background.darker(130);
    QPalette palette(Qt::black, background, background.lighter(150), dark, mid, Qt::black, Qt::white);
    palette.setColor(QPalette::Midlight, mid.lighter(110));
    palette.setColor(QPalette::Shadow, dark.darker(135));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(48, 140, 198));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(145, 145, 145));
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Base, background);
    palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    return palette;
}

// Where the system has no Liberation Serif (Windows), the program brings its own in a folder
// `fonts` beside it.
QString captionFamily()
{
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString& name : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(name));
    return QFontDatabase::hasFamily(QStringLiteral("Barbedor T")) ? QStringLiteral("Barbedor T")
                                                                  : QStringLiteral("Liberation Serif");
}

// A high-contrast scheme sets its text and faces far apart (white on black is 21:1); the usual dark
// themes keep to about 11:1 (Adwaita's and Breeze's dark).
bool isHighContrast(const QPalette& palette)
{
    constexpr double highContrast = 15;
    return contrastOf(palette.color(QPalette::Window), palette.color(QPalette::WindowText)) >= highContrast &&
           contrastOf(palette.color(QPalette::Button), palette.color(QPalette::ButtonText)) >= highContrast;
}

}  // namespace

QPalette designPalette()
{
    // As on the platform the design comes from, system colours follow a high-contrast scheme,
    // while the table's own colours stay.
    const QPalette desktop = QGuiApplication::palette();
    const bool dark = desktop.color(QPalette::Window).lightness() <
                      desktop.color(QPalette::WindowText).lightness();
    return dark && !isHighContrast(desktop) ? lightPalette() : desktop;
}

void useDesignPalette(QWidget* client)
{
    client->setPalette(designPalette());
}

void paint(QWidget* widget, QPalette::ColorRole role, const layouts::Colour& colour)
{
    if (!colour.isSet())
        return;
    QPalette palette = widget->palette();
    palette.setColor(role, toQColor(colour));
    widget->setPalette(palette);
}

void keepTextReadable(QWidget* widget, QPalette::ColorRole background, QPalette::ColorRole text)
{
    constexpr double readable = 4.5;
    QPalette palette = widget->palette();
    const QColor behind = palette.color(background);
    if (contrastOf(behind, palette.color(text)) >= readable)
        return;
    palette.setColor(text, contrastOf(behind, Qt::black) >= contrastOf(behind, Qt::white) ? Qt::black : Qt::white);
    widget->setPalette(palette);
}

void paintFace(QWidget* widget, const layouts::Colour& colour)
{
    if (!colour.isSet())
        return;
    paint(widget, QPalette::Button, colour);
    keepTextReadable(widget, QPalette::Button, QPalette::ButtonText);
    static QStyle* const painting = [] {
        QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
        style->setParent(qApp);  // ends with the program's windows
        return style;
    }();
    widget->setStyle(painting);
}

void paintBackground(QWidget* widget, const layouts::Colour& colour)
{
    paint(widget, QPalette::Window, colour);
    widget->setAutoFillBackground(colour.isSet());
}

QFont barbedorFont(double pointSize)
{
    // Liberation Serif keeps close to the widths the boxes were laid out for; DejaVu Serif, the
    // usual serif, is wide enough to cut off short labels such as "Lives". Naming one installed
    // family spares Qt a slow search for fallbacks at start-up.
    static const QString family = captionFamily();
    QFont font(family);
    font.setStyleHint(QFont::Serif);
    font.setBold(true);
    font.setItalic(true);
    font.setPointSizeF(pointSize);
    return font;
}

}  // namespace korvalla::ui
