#pragma once

#include "core/editor_state.h"

#include <string_view>
#include <vector>

namespace korvalla {

// The six games' editors, in the order of the main window's menu: Nes1 to Nes4, Snes1, Snes2.
const std::vector<EditorDefinition>& gameEditors();

// The editor with the id; throws std::invalid_argument for an unknown one.
const EditorDefinition& gameEditor(std::string_view id);

}  // namespace korvalla
