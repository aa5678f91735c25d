/*
 * Marks a window, through an X11 property, as one the task bar should skip, and does nothing where
 * Qt runs without X11.
 */
#include "ui/task_bar.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace korvalla::ui {

void keepOutOfTaskBar(QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    auto atom = [connection](const char* name) {
        // With 0 for only_if_exists the server creates an unknown name, so XCB_ATOM_NONE means the
        // request failed.
        const auto cookie = xcb_intern_atom(connection, 0, std::strlen(name), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        // The caller owns the reply; free accepts the null of a failed request.
        std::free(reply);
        return value;
    };
    const xcb_atom_t state = atom("_NET_WM_STATE");
    const xcb_atom_t skipTaskBar = atom("_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skipTaskBar == XCB_ATOM_NONE)
        return;
    // Set on the window before it is mapped; Qt keeps states it does not know when it maps it.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(window->winId()),
                        state, XCB_ATOM_ATOM, 32, 1, &skipTaskBar);
    // xcb buffers requests; this sends the change without waiting for a later call.
    xcb_flush(connection);
}

}  // namespace korvalla::ui
