#pragma once

class QComboBox;

namespace korvalla::ui {

// Tells screen readers the entry that a closed list shows now, after the player changed it from
// the keyboard. On Windows, UI Automation tells the list's new value by itself; on Linux, Qt's
// AT-SPI bridge offers screen readers no selection to read it from, so the list says so itself.
void tellTheChoice(QComboBox* list);

}  // namespace korvalla::ui
