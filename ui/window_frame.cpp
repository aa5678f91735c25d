#include "ui/window_frame.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>

namespace korvalla::ui {

void setFixedFrame(QMainWindow* window, QSize clientPixels, bool minimizeBox)
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (minimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    window->setWindowFlags(flags);
    window->centralWidget()->setFixedSize(clientPixels);
    window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    window->adjustSize();
    // Where Qt draws the title bar itself (on Wayland) it offers to maximise every window, and a
    // maximised window must take the size the compositor gives it, or the compositor ends the
    // program. So a window once maximised may from then on take the size it is given, the client
    // area staying as it is in its corner; fixing its size again while the compositor may still
    // hold it maximised would break the same rule. A full-screen window may stay smaller (the
    // compositor centres it), so it keeps its fixed size.
    window->winId();
    QObject::connect(window->windowHandle(), &QWindow::windowStateChanged, window,
                     [window](Qt::WindowState state) {
                         if (state != Qt::WindowMaximized)
                             return;
                         window->layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
                         window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
                     });
}

void centreOnScreen(QWidget* window)
{
    const QRect screen = window->screen()->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen.center());
    window->move(frame.topLeft());
}

void bringForward(QWidget* window)
{
    // Wayland lets a program neither restore its minimised window nor tell that it is minimised;
    // a window shown anew is on the screen again.
    if (QGuiApplication::platformName() == QLatin1String("wayland") && window->isVisible())
        window->hide();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace korvalla::ui
