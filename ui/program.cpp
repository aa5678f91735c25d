#include "ui/program.h"

#include "ui/box_text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace korvalla::ui {

namespace {

void takeFocusBack(QWidget* window, const QPointer<QWidget>& focused)
{
    window->activateWindow();
    if (focused)
        focused->setFocus(Qt::ActiveWindowFocusReason);
}

// Puts `text` in the place of the box's label that shows it. A message box wraps its own text
// anywhere once it is wider than the box may be, but its informative text only between words.
void showWrappingAnywhere(QMessageBox& box, const QString& text)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    for (auto* label : box.findChildren<QLabel*>()) {
        const int index = grid ? grid->indexOf(label) : -1;
        if (label->text() != text || index < 0)
            continue;
        int row, column, rows, columns;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        label->hide();
        grid->addWidget(new BoxText(text, &box), row, column, rows, columns);
        return;
    }
}

// With `namesInside`, the texts may hold file names of any length, and wrap anywhere.
void showMessage(QWidget* window, QMessageBox::Icon icon, const QString& title, const QString& text,
                 const QString& details, bool namesInside)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, window);
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box.setInformativeText(details);
    // Qt reads the informative text as markup whatever the box's text format, and opens links.
    for (auto* label : box.findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
    if (namesInside) {
        showWrappingAnywhere(box, text);
        if (!details.isEmpty())
            showWrappingAnywhere(box, details);
    }
    runModal(box, window);
}

}  // namespace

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
    // the task bar, skipping one that is kept out of it; so the window takes the focus back. They
    // may also do so a moment after they have seen that request, once the focus has fallen back
    // to whatever lies under the pointer; a focus that lands on another window of the program
    // within that moment is taken back again.
    takeFocusBack(window, focused);
    auto* watch = new QObject(window);
    QElapsedTimer since;
    since.start();
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, watch, [=](QWindow* now) {
        if (since.elapsed() > 500)
            watch->deleteLater();
        else if (now && now != window->windowHandle() && QGuiApplication::modalWindow() == nullptr)
            takeFocusBack(window, focused);
    });
    return result;
}

void showBox(QWidget* window, QMessageBox::Icon icon, const QString& title, const QString& text,
             const QString& details)
{
    showMessage(window, icon, title, text, details, true);
}

void showPlainBox(QWidget* parent, const QString& text)
{
    showMessage(parent->window(), QMessageBox::NoIcon, programTitle, text, {}, false);
}

void endProgram()
{
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

}  // namespace korvalla::ui
