#pragma once

#include <QString>

#include <QMessageBox>

class QDialog;
class QWidget;

namespace korvalla::ui {

// The title of the program's own message boxes ("Help!", "Notes").
inline const QString programTitle = QStringLiteral("Korvalla Editor");

// Runs `dialog` modally, then makes `window` the active window again with the focus on the control
// that had it.
int runModal(QDialog& dialog, QWidget* window);

// A modal box over `window` with one OK button, its texts shown as plain text, never as markup,
// and wrapped so that a long file name fits on the screen; `details` is the box's informative text.
void showBox(QWidget* window, QMessageBox::Icon icon, const QString& title, const QString& text,
             const QString& details = {});

// A modal box with `text`, one OK button and no icon, titled with the program's title.
void showPlainBox(QWidget* parent, const QString& text);

// Closes every window at once, asking nothing, and ends the program.
void endProgram();

// What main returns once the application's event loop has ended with `status`. On Wayland the
// process ends here instead, before Qt takes its platform down.
int leaveProcess(int status);

}  // namespace korvalla::ui
