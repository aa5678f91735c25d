#include "ui/screen_reader.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>

namespace korvalla::ui {

// Orca follows a closed list's choice by moving its focus onto the chosen entry, which it finds
// through the list's selection; Qt's bridge has none, and a change of the list's name Orca takes
// for a repeat. So the list tells the focus on that entry itself.
void tellTheChoice(QComboBox* list)
{
    if (!list->hasFocus() || list->currentIndex() < 0)
        return;
    QAccessibleEvent event(list->view(), QAccessible::Focus);
    event.setChild(list->currentIndex());
    QAccessible::updateAccessibility(&event);
}

}  // namespace korvalla::ui
