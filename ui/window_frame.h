#pragma once

#include <QSize>

class QMainWindow;
class QWidget;

namespace korvalla::ui {

// A fixed single border with a close box, a minimize box when asked for, and no maximize box;
// the client area below the menu bar has exactly `clientPixels` and cannot be resized.
void setFixedFrame(QMainWindow* window, QSize clientPixels, bool minimizeBox);

void centreOnScreen(QWidget* window);

// Shows the window, brought forward with the focus, also when it was minimised.
void bringForward(QWidget* window);

}  // namespace korvalla::ui
