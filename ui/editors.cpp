/*
 * Joins the table gameEditor gives for an id with the layout carrying the same id, and hands out
 * references to both.
 */
#include "ui/editors.h"

#include "games/game_editors.h"

#include <stdexcept>
#include <string>

namespace korvalla::ui {

Editor findEditor(std::string_view id)
{
    const EditorDefinition& definition = gameEditor(id);
    const EditorLayout* layout = nullptr;
    for (const auto* layouts : {&nesLayouts(), &snesLayouts()})
        for (const EditorLayout& l : *layouts)
            if (l.editorId == id)
                layout = &l;
    // Null when neither list has the id; among duplicates the last scanned wins.
    if (!layout)
        throw std::invalid_argument("no window for the editor \"" + std::string(id) + "\"");
    return {definition, *layout};
}

}  // namespace korvalla::ui
