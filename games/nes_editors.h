#pragma once

#include "core/editor_state.h"

#include <vector>

namespace korvalla {

// The editors of the four NES games, whose save states come from Nesticle: Nes1 to Nes4; games/game_editors.h lists all six.
const std::vector<EditorDefinition>& nesEditors();

}  // namespace korvalla
