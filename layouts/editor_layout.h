#pragma once

#include "layouts/colour.h"
#include "layouts/twips.h"

#include <vector>

namespace korvalla::layouts {

// One control of an editor window; a cheat button shows its cheat's caption.
struct ControlLayout {
    enum class Kind {
        FieldBox,
        Label,
        TransparentLabel,
        Button,           // the platform's usual face
        GraphicalButton,  // face painted in `fore`
        ChoiceList,
    };

    const char* name;
    Kind kind;
    const char* text;  // labels and the save button; the choice list's name for screen readers
    TwipsRect place;
    double fontPoints = 0;  // 0: the platform's default font
    Colour back{};
    Colour fore{};  // text colour, or a graphical button's face
};

// Everything that tells one editor window from another besides the game's table.
struct EditorLayout {
    const char* editorId;
    int clientWidth, clientHeight;  // twips
    Colour background;
    bool minimizeBox;
    bool centred;      // otherwise where the platform places new windows
    bool inTaskBar;
    const char* icon;  // a resource path, or empty for the platform's default icon
    const char* fileMenu;
    const char* loadEntry;
    const char* exitEntry;
    const char* undoEntry;  // "Undo Save", which the program adds beside the design's entries
    const char* helpEntry;  // shown when the game has a help text
    const char* saveButton;
    // The controls that show the game's table, by object name: a box for each of its fields and a
    // button for each of its cheats, in the table's order, and the list of its choice.
    std::vector<const char*> fieldBoxes{};
    std::vector<const char*> cheatButtons{};
    const char* choiceList = nullptr;
    std::vector<ControlLayout> controls;
    std::vector<const char*> tabOrder;  // the first has the focus when the window opens
};

const std::vector<EditorLayout>& nesLayouts();
const std::vector<EditorLayout>& snesLayouts();

}  // namespace korvalla::layouts
