#include "ui/caption_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace korvalla::ui {

void CaptionButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.state &= ~QStyle::State_On;  // an armed cheat shows it by its caption, not a sunken face
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int alignment = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    painter.drawItemText(area, alignment, option.palette, isEnabled(), caption, QPalette::ButtonText);
}

}  // namespace korvalla::ui
