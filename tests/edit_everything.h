#pragma once

#include "core/editor_state.h"

#include <string>

namespace korvalla::testing {

// Arms every cheat, chooses the last entry of the list and gives every field a new value: 9, or
// with `distinct`, a value of each field's own (3, 4, ...), so that a field written in another's
// place shows.
inline void armEverything(EditorState& state, bool distinct = false)
{
    const EditorDefinition& definition = state.definition();
    for (std::size_t i = 0; i < definition.cheats.size(); ++i)
        state.toggle(i);
    if (definition.choice)
        state.choose(definition.choice->entries.back().text);
    for (std::size_t i = 0; i < definition.fields.size(); ++i)
        state.setFieldText(i, distinct ? std::to_string(i + 3) : "9");
}

}  // namespace korvalla::testing
