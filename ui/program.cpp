#include "ui/program.h"

#include "ui/file_names.h"

#include <QApplication>
#include <QElapsedTimer>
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
        focused->setFocus();
}

// A label of long text is given most of the screen's width, so that it wraps into fewer lines
// than at the box's usual width and fits the screen's height.
void widenForLongText(QLabel* label)
{
    const int widest = qMin(label->screen()->availableGeometry().width() - 100, 900);
    label->setMinimumWidth(qMin(label->fontMetrics().horizontalAdvance(label->text()), widest));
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
    QMessageBox box(icon, title, wrappable(text), QMessageBox::Ok, window);
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box.setInformativeText(wrappable(details));
    // Qt reads the informative text as markup whatever the box's text format, and opens links.
    for (auto* label : box.findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
        widenForLongText(label);
    }
    runModal(box, window);
}

void showPlainBox(QWidget* parent, const QString& text)
{
    showBox(parent->window(), QMessageBox::NoIcon, programTitle, text);
}

void endProgram()
{
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

}  // namespace korvalla::ui
