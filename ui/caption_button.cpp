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

    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    int alignment = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    // A caption of more lines than the style's margins leave room for ("Max Lives" in a button of
    // 33 pixels, under Windows' own style) takes the whole height inside the frame, as on the
    // buttons it was designed for; its lines' spacing may reach into the frame, their letters do not.
    if (fontMetrics().boundingRect(area, alignment, caption).height() > area.height()) {
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
        area.setTop(rect().top() + frame);
        area.setBottom(rect().bottom() - frame);
        alignment |= Qt::TextDontClip;
    }
    painter.drawItemText(area, alignment, option.palette, isEnabled(), caption, QPalette::ButtonText);
}

}  // namespace korvalla::ui
