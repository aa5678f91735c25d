#pragma once

#include "core/editor_state.h"

#include <vector>

namespace korvalla {

// The editors of the two SNES games, whose save states come from ZSNES: Snes1 and Snes2.
const std::vector<EditorDefinition>& snesEditors();

}  // namespace korvalla
