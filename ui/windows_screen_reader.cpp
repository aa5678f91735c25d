/*
 * Supplies an empty tellTheChoice(), so callers need no platform check.
 */
#include "ui/screen_reader.h"

namespace korvalla::ui {

void tellTheChoice(QComboBox*) {}

}  // namespace korvalla::ui
