#pragma once

#include <QTextEdit>

namespace korvalla::ui {

// The informative text of a box: a long file name wraps wherever the line is full, inside a word
// too, and a text taller than the screen allows scrolls, so that the box always fits the screen.
// Nothing is inserted to make it wrap: what it shows, what a selection copies and what a screen
// reader reads is the text itself. Screen readers meet it as the label it stands in for: they read
// a box's labels as it opens, and pass over its text fields.
class BoxText : public QTextEdit {
    Q_OBJECT

public:
    BoxText(const QString& text, QWidget* parent);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The text laid out at `width` (-1: without wrapping): its widest line and its height.
    QSizeF textSizeAt(qreal width) const;
    // The height the text takes at `width`, all of it shown.
    int wholeHeightForWidth(int width) const;
    int tallest() const;
};

}  // namespace korvalla::ui
