#pragma once

#include <QString>

class QWidget;

namespace korvalla::ui {

// The title of the program's own message boxes ("Help!", "Notes").
inline const QString programTitle = QStringLiteral("Korvalla Editor");

// A modal box with `text`, one OK button and no icon, titled with the program's title.
void showPlainBox(QWidget* parent, const QString& text);

// Closes every window at once, asking nothing, and ends the program.
void endProgram();

}  // namespace korvalla::ui
