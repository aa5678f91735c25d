#include "ui/window_focus.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace korvalla::ui {

bool activeMeansFocused()
{
    return QGuiApplication::platformName() != QLatin1String("xcb");
}

bool keyboardArrives(const QByteArray& eventType, void* message, const QWindow* window)
{
    if (eventType != "xcb_generic_event_t" || !window)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_FOCUS_IN)
        return false;
    const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
    // A focus that only follows the pointer, or that went to the root, gives the window nothing.
    return focus->event == static_cast<xcb_window_t>(window->winId()) && focus->detail < XCB_NOTIFY_DETAIL_POINTER;
}

}  // namespace korvalla::ui
