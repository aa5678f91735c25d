#pragma once

#include "core/editor_state.h"
#include "ui/editor_layout.h"

#include <string_view>

namespace korvalla::ui {

// A game's table and the layout of its window, found by the editor's id ("Nes1" ... "Snes2").
struct Editor {
    const EditorDefinition& definition;
    const EditorLayout& layout;
};

Editor findEditor(std::string_view id);

}  // namespace korvalla::ui
