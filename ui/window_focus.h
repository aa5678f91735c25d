#pragma once

class QByteArray;
class QWindow;

namespace korvalla::ui {

// Whether a window that Qt calls active has the keyboard. On X11 it need not: Qt calls a window
// active as soon as it sees its own request to the window manager to activate it, and the window
// manager may still refuse that request, or overrule it with a window of its own pick.
bool activeMeansFocused();

// Whether the platform's native event `message`, of the type `eventType`, is the window system
// giving `window` the keyboard: on X11, the X server's focus arriving in it.
bool keyboardArrives(const QByteArray& eventType, void* message, const QWindow* window);

}  // namespace korvalla::ui
