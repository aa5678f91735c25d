#include "ui/editors.h"

#include "games/nes_editors.h"
#include "games/snes_editors.h"

#include <stdexcept>
#include <string>

namespace korvalla::ui {

Editor findEditor(std::string_view id)
{
    const EditorDefinition* definition = nullptr;
    const EditorLayout* layout = nullptr;
    for (const auto* definitions : {&nesEditors(), &snesEditors()})
        for (const EditorDefinition& d : *definitions)
            if (d.id == id)
                definition = &d;
    for (const auto* layouts : {&nesLayouts(), &snesLayouts()})
        for (const EditorLayout& l : *layouts)
            if (l.editorId == id)
                layout = &l;
    if (!definition || !layout)
        throw std::invalid_argument("no editor \"" + std::string(id) + "\"");
    return {*definition, *layout};
}

}  // namespace korvalla::ui
