#include "ui/dialogs.h"

#include "ui/box_text.h"
#include "ui/window_focus.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace korvalla::ui {

namespace {

void takeFocusBack(QWidget* window, const QPointer<QWidget>& focused)
{
    window->activateWindow();
    if (focused)
        focused->setFocus(Qt::ActiveWindowFocusReason);
}

// When a dialog closes, the window manager passes the focus on by itself, and openbox, xfwm4 and
// metacity never pass it to a window kept out of the task bar, as the editors are: they pass it to
// the main window. The window asks for the focus back at once; xfwm4 may pass the focus on after
// that request, or pass it first and have the X server drop the request, which bears the time of
// the key that closed the dialog, as older than its own pass.
// So until the window has the keyboard again, the window manager's pick of another window of the
// program is taken back; the player's own pick is not: once the window has the keyboard, or the
// player has pressed a key or a button, or after half a second, whatever becomes active stays so.
// On X11 Qt calls the window active as soon as it sees its own request, before the window manager
// has answered it: there only the X server's focus arriving in the window counts.
class FocusReturn : public QObject, public QAbstractNativeEventFilter {
public:
    FocusReturn(QWidget* window, const QPointer<QWidget>& focused) : QObject(window), window_(window), focused_(focused)
    {
        qApp->installEventFilter(this);
        qApp->installNativeEventFilter(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
            if (now == window_->windowHandle()) {
                if (activeMeansFocused())
                    deleteLater();
            } else if (now && QGuiApplication::modalWindow() == nullptr) {
                takeFocusBack(window_, focused_);
            }
        });
        QTimer::singleShot(500, this, [this] { deleteLater(); });
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (keyboardArrives(eventType, message, window_->windowHandle()))
            deleteLater();
        return false;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::NonClientAreaMouseButtonPress)
            deleteLater();
        return false;
    }

private:
    QWidget* window_;
    QPointer<QWidget> focused_;
};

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
    takeFocusBack(window, focused);
    new FocusReturn(window, focused);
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

}  // namespace korvalla::ui
