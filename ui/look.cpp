#include "ui/look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyle>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace korvalla::ui {

QColor Colour::toQColor() const
{
    // Qt's palette has a role for window text only; the others keep their classic values.
    switch (kind) {
    case Kind::Rgb:
        return QColor::fromRgb(rgb);
    case Kind::WindowText:
        return designPalette().color(QPalette::WindowText);
    case Kind::WindowFrame:
        return QColor(0x64, 0x64, 0x64);
    case Kind::MenuText:
        return QColor(0x00, 0x00, 0x00);
    case Kind::ActiveBorder:
        return QColor(0xB4, 0xB4, 0xB4);
    case Kind::Unset:
        break;
    }
    return {};
}

QPalette designPalette()
{
    const QPalette desktop = QGuiApplication::palette();
    const bool dark = desktop.color(QPalette::Window).lightness() <
                      desktop.color(QPalette::WindowText).lightness();
    return dark ? QApplication::style()->standardPalette() : desktop;
}

void useDesignPalette(QWidget* client)
{
    client->setPalette(designPalette());
}

void paint(QWidget* widget, QPalette::ColorRole role, const Colour& colour)
{
    if (!colour.isSet())
        return;
    QPalette palette = widget->palette();
    palette.setColor(role, colour.toQColor());
    widget->setPalette(palette);
}

void paintBackground(QWidget* widget, const Colour& colour)
{
    paint(widget, QPalette::Window, colour);
    widget->setAutoFillBackground(colour.isSet());
}

QFont barbedorFont(double pointSize)
{
    // Liberation Serif keeps close to the widths the boxes were laid out for; DejaVu Serif, the
    // usual serif, is wide enough to cut off short labels such as "Lives". Naming one installed
    // family spares Qt a slow search for fallbacks at start-up.
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("Barbedor T"))
                                      ? QStringLiteral("Barbedor T")
                                      : QStringLiteral("Liberation Serif");
    QFont font(family);
    font.setStyleHint(QFont::Serif);
    font.setBold(true);
    font.setItalic(true);
    font.setPointSizeF(pointSize);
    return font;
}

}  // namespace korvalla::ui
