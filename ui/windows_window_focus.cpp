#include "ui/window_focus.h"

namespace korvalla::ui {

// Qt calls a window active once Windows has activated it.
bool activeMeansFocused()
{
    return true;
}

bool keyboardArrives(const QByteArray&, void*, const QWindow*)
{
    return false;
}

}  // namespace korvalla::ui
