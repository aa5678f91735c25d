#pragma once

#include "core/editor_state.h"
#include "layouts/editor_layout.h"

#include <string_view>
#include <vector>

namespace korvalla::layouts {

// A game's table and the layout of its window, found by the editor's id ("Nes1" ... "Snes2").
struct Editor {
    const EditorDefinition& definition;
    const EditorLayout& layout;
};

// Every game's table joined with its window's layout, in the order of the main window's menu: the
// one place where the two meet. Throws std::invalid_argument for a game without a window, or whose
// window's bound controls (EditorLayout::fieldBoxes, cheatButtons, choiceList) do not match its table.
const std::vector<Editor>& editors();

// The editor with the id; throws std::invalid_argument for an unknown one.
Editor findEditor(std::string_view id);

}  // namespace korvalla::layouts
