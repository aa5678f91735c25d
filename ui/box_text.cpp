#include "ui/box_text.h"

#include <QAccessibleWidget>
#include <QResizeEvent>
#include <QScreen>
#include <QTextDocument>

#include <cmath>
#include <memory>

namespace korvalla::ui {

namespace {

// The width a box's text starts from; a text that would then be too tall for the screen is given
// more, up to what Qt lets a message box take on the screen.
constexpr int usualWidth = 500;

int widestBox(const QScreen* screen)
{
    const int width = screen->availableGeometry().width();
    // As QMessageBox limits itself: the whole width on small screens, less on larger ones.
    const int box = width <= 1024 ? width : qMin(width - 480, 1000);
    return box - 120;  // the icon and the margins beside the text
}

QAccessibleInterface* accessibleBoxText(const QString& className, QObject* object)
{
    if (className != QLatin1String(BoxText::staticMetaObject.className()) || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StaticText);
}

}  // namespace

BoxText::BoxText(const QString& text, QWidget* parent) : QTextEdit(parent)
{
    static const bool accessibleAsLabel = (QAccessible::installFactory(accessibleBoxText), true);
    Q_UNUSED(accessibleAsLabel);
    setPlainText(text);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::NoFocus);  // Return and Space still answer the box's button
    setFrameStyle(QFrame::NoFrame);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSizeF BoxText::textSizeAt(qreal width) const
{
    const std::unique_ptr<QTextDocument> measured(document()->clone());
    measured->setTextWidth(width);
    return {measured->idealWidth(), measured->size().height()};
}

int BoxText::wholeHeightForWidth(int width) const
{
    return static_cast<int>(std::ceil(textSizeAt(width).height()));
}

int BoxText::tallest() const
{
    return screen()->availableGeometry().height() * 2 / 3;
}

int BoxText::heightForWidth(int width) const
{
    return qMin(wholeHeightForWidth(width), tallest());
}

QSize BoxText::minimumSizeHint() const
{
    const int ideal = static_cast<int>(std::ceil(textSizeAt(-1).width())) + 1;  // on one line
    const int widest = qMax(usualWidth, widestBox(screen()));
    int width = qMin(ideal, usualWidth);
    while (width < qMin(ideal, widest) && wholeHeightForWidth(width) > tallest())
        width = qMin(width + 50, widest);
    return {width, heightForWidth(width)};
}

// The scroll bar is there only for a text taller than the box's text may be: one that showed it at a
// size the layout passed through would wrap narrower beside it, one line more, and keep it. (The
// event may be the viewport's, so the widget's own size decides.)
void BoxText::resizeEvent(QResizeEvent* event)
{
    setVerticalScrollBarPolicy(wholeHeightForWidth(width()) > height() ? Qt::ScrollBarAsNeeded
                                                                         : Qt::ScrollBarAlwaysOff);
    QTextEdit::resizeEvent(event);
}

QSize BoxText::sizeHint() const
{
    return minimumSizeHint();
}

}  // namespace korvalla::ui
