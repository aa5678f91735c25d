/*
 * Joins copies of the NES and SNES editor tables into one list, built on the first call, and finds
 * an editor in it by its exact id.
 */
#include "games/game_editors.h"

#include "games/nes_editors.h"
#include "games/snes_editors.h"

#include <stdexcept>
#include <string>

namespace korvalla {

const std::vector<EditorDefinition>& gameEditors()
{
    static const std::vector<EditorDefinition> editors = [] {
        std::vector<EditorDefinition> all = nesEditors();
        // Both calls return the same static vector, so the two iterators form one range.
        all.insert(all.end(), snesEditors().begin(), snesEditors().end());
        return all;
    }();
    return editors;
}

const EditorDefinition& gameEditor(std::string_view id)
{
    for (const EditorDefinition& definition : gameEditors())
        if (definition.id == id)
            return definition;
    throw std::invalid_argument("no editor \"" + std::string(id) + "\"");
}

}  // namespace korvalla
