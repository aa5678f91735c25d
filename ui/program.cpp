#include "ui/program.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace korvalla::ui {

int runModal(QDialog& dialog, QWidget* window)
{
    const QPointer<QWidget> focused = window->focusWidget();
    const int result = dialog.exec();
    // The file dialog's list of name completions can stay open after the dialog has closed, and
    // it would take the next keys; nothing else can have opened a popup while the dialog was modal.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close())
            break;
    }
    // When a dialog closes, window managers such as openbox pass the focus to a window that is in
    // the task bar, skipping one that is kept out of it; so the window takes the focus back.
    window->activateWindow();
    if (focused)
        focused->setFocus();
    return result;
}

void showPlainBox(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, programTitle, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    runModal(box, parent->window());
}

void endProgram()
{
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

}  // namespace korvalla::ui
