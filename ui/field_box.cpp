#include "ui/field_box.h"

#include "core/field_text.h"

#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <utility>

namespace korvalla::ui {

FieldBox::FieldBox(QWidget* parent) : QLineEdit(parent)
{
    // QLineEdit reports an edit (textEdited) before the text change, but an input method's commit
    // moves the cursor first. So the text is remembered only once an edit is through, and the
    // caret only while the text is the remembered one: checkEdit always sees the state before.
    connect(this, &QLineEdit::textEdited, this, &FieldBox::checkEdit);
    connect(this, &QLineEdit::textChanged, this, &FieldBox::rememberText);
    connect(this, &QLineEdit::cursorPositionChanged, this, &FieldBox::rememberCaret);
    connect(this, &QLineEdit::selectionChanged, this, &FieldBox::rememberCaret);
    connect(this, &QLineEdit::textChanged, this, &FieldBox::fitText);
    ownFont_ = font();
}

void FieldBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange && !fitting_) {
        ownFont_ = font();
        fitText();
    }
    QLineEdit::changeEvent(event);
}

void FieldBox::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    fitText();
}

// The width the box gives its text: its contents less the margin QLineEdit keeps on each side.
int FieldBox::textRoom() const
{
    constexpr int lineEditMargin = 2;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this) - textMargins();
    return contents.width() - 2 * lineEditMargin;
}

// "255" reads "25" or "55" in the narrowest boxes at their own font; a value that is too wide
// takes the box's margins and as small a font as it needs instead, and a value that fits gives
// them back.
void FieldBox::fitText()
{
    fitting_ = true;
    setTextMargins(0, 0, 0, 0);
    QFont fitted = ownFont_;
    if (QFontMetricsF(fitted).horizontalAdvance(text()) > textRoom()) {
        setTextMargins(-2, 0, -2, 0);
        const qreal smallest = 5;
        while (fitted.pointSizeF() > smallest && QFontMetricsF(fitted).horizontalAdvance(text()) > textRoom())
            fitted.setPointSizeF(std::max(smallest, fitted.pointSizeF() - 0.25));
    }
    if (fitted != font())
        setFont(fitted);
    fitting_ = false;
}

void FieldBox::dragEnterEvent(QDragEnterEvent* event)
{
    // A dragged file is for the window, which loads it.
    if (event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

// A composition's first preedit takes away the selected text; until the commit, nothing of that is
// remembered, so that a refused commit gives back the box as it was before the composition.
void FieldBox::inputMethodEvent(QInputMethodEvent* event)
{
    selectAsTabDoes();
    composing_ = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

// A value wider than the box shows from its first digit whenever the box has not the focus: "255"
// must not read "55" once a Tab has gone through it.
void FieldBox::focusOutEvent(QFocusEvent* event)
{
    selectionDue_ = false;
    leftAt_ = cursorPosition();
    leftSelectionStart_ = selectionStart();
    leftSelectionLength_ = static_cast<int>(selectedText().size());
    QLineEdit::focusOutEvent(event);
    // A selection the focus leaves behind (a box opened over the window) stays, its caret first.
    if (hasSelectedText())
        setSelection(selectionEnd(), -static_cast<int>(selectedText().size()));
    else
        setCursorPosition(0);
}

void FieldBox::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) {
        // Tab selects the whole value, as ever, but only once the focus is told: Qt tells screen
        // readers of a focus after the box's own handling, and Orca, hearing the selection first,
        // reads it out in place of the box's name (and nothing at all in an empty box). A key
        // that comes before the selection is made makes it first.
        QFocusEvent unselecting(event->type(), Qt::OtherFocusReason);
        QLineEdit::focusInEvent(&unselecting);
        selectionDue_ = !hasSelectedText();
        QMetaObject::invokeMethod(this, &FieldBox::selectAsTabDoes, Qt::QueuedConnection);
        return;
    }
    QLineEdit::focusInEvent(event);
    // A click puts the caret where it points, as ever; a focus given back by the window or a menu
    // finds the caret where the player left it.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        return;
    placeCaret(leftAt_, leftSelectionStart_, leftSelectionLength_);
}

void FieldBox::selectAsTabDoes()
{
    if (std::exchange(selectionDue_, false) && hasFocus())
        selectAll();
}

void FieldBox::keyPressEvent(QKeyEvent* event)
{
    selectAsTabDoes();
    QLineEdit::keyPressEvent(event);
}

void FieldBox::mousePressEvent(QMouseEvent* event)
{
    selectionDue_ = false;  // the click places the caret
    QLineEdit::mousePressEvent(event);
}

void FieldBox::rememberText()
{
    if (composing_)
        return;
    accepted_ = text();
    setToolTip(accepted_);  // the whole value, where the box is too narrow to show it
    rememberCaret();
}

void FieldBox::rememberCaret()
{
    if (text() != accepted_)
        return;  // an edit is under way
    cursor_ = cursorPosition();
    selectionStart_ = selectionStart();
    selectionLength_ = selectedText().size();
}

void FieldBox::checkEdit(const QString& edited)
{
    if (keepsToOneTypedCharacter(accepted_.toStdU16String(), edited.toStdU16String()))
        return;
    const QString before = accepted_;
    const int cursor = cursor_, start = selectionStart_, length = selectionLength_;
    setText(before);
    placeCaret(cursor, start, length);
}

void FieldBox::placeCaret(int cursor, int selectionStart, int selectionLength)
{
    if (selectionStart >= 0 && selectionLength > 0)
        setSelection(selectionStart, selectionLength);
    else
        setCursorPosition(cursor);
}

}  // namespace korvalla::ui
