#pragma once

class QWidget;

namespace korvalla::ui {

// Leaves the window out of the task bar, from its next showing on; call before it is first shown.
// Qt has no call for this: on X11 it is the freedesktop window state, on Windows the shell's task
// bar list; elsewhere the window shows there as usual.
void keepOutOfTaskBar(QWidget* window);

}  // namespace korvalla::ui
