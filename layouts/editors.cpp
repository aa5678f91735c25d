#include "layouts/editors.h"

#include "games/game_editors.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace korvalla::layouts {

namespace {

// A window shows its game's table whole: a box for each field, a button for each cheat, and a list
// exactly where the game has a choice.
void checkBinding(const EditorDefinition& definition, const EditorLayout& layout)
{
    if (layout.fieldBoxes.size() != definition.fields.size()
        || layout.cheatButtons.size() != definition.cheats.size()
        || definition.choice.has_value() != (layout.choiceList != nullptr))
        throw std::invalid_argument("the window of the editor \"" + definition.id
                                    + "\" has not one control for each field, cheat and choice of its table");
}

}  // namespace

const std::vector<Editor>& editors()
{
    static const std::vector<Editor> all = [] {
        std::vector<const EditorLayout*> layouts;
        for (const auto* tables : {&nesLayouts(), &snesLayouts()})
            for (const EditorLayout& layout : *tables)
                layouts.push_back(&layout);
        std::vector<Editor> joined;
        for (const EditorDefinition& definition : gameEditors()) {
            const auto layout = std::find_if(layouts.begin(), layouts.end(), [&](const EditorLayout* l) {
                return l->editorId == definition.id;
            });
            if (layout == layouts.end())
                throw std::invalid_argument("no window for the editor \"" + definition.id + "\"");
            checkBinding(definition, **layout);
            joined.push_back({definition, **layout});
        }
        return joined;
    }();
    return all;
}

Editor findEditor(std::string_view id)
{
    for (const Editor& editor : editors())
        if (editor.definition.id == id)
            return editor;
    throw std::invalid_argument("no editor \"" + std::string(id) + "\"");
}

}  // namespace korvalla::layouts
