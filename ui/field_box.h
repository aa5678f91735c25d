#pragma once

#include <QLineEdit>

namespace korvalla::ui {

// A single-line box that takes at most one typed character. Text the program puts in may be
// longer and shows whole, in a smaller font where the box is too narrow for it at its own; an edit
// may shorten it (255 -> 25) or replace all of it with one character, and any other edit is
// undone. The rule watches the edits themselves, so keys, pastes and drops all obey it.
class FieldBox : public QLineEdit {
    Q_OBJECT

public:
    explicit FieldBox(QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void checkEdit(const QString& edited);
    void rememberText();
    void rememberCaret();
    // Puts the selection back where there was one, else the caret.
    void placeCaret(int cursor, int selectionStart, int selectionLength);
    // Selects the whole value that a focus from the keyboard selects, if that is still to do.
    void selectAsTabDoes();
    // Gives the text the box's own font where it fits, else the largest smaller one that fits.
    void fitText();
    int textRoom() const;

    bool composing_ = false;  // an input method shows text it has not committed yet
    QString accepted_;
    int cursor_ = 0;
    int selectionStart_ = -1;
    int selectionLength_ = 0;
    // The caret and selection as the focus left them, for a focus that comes back from a menu or
    // another window.
    int leftAt_ = 0;
    int leftSelectionStart_ = -1;
    int leftSelectionLength_ = 0;
    bool selectionDue_ = false;  // a focus from the keyboard came, its selection not yet made
    QFont ownFont_;              // the font the layout gave the box
    bool fitting_ = false;       // the font changes because the text is fitted
};

}  // namespace korvalla::ui
