#pragma once

#include "layouts/colour.h"
#include "layouts/twips.h"

#include <vector>

namespace korvalla::layouts {

// A borderless picture box showing its image from the top-left corner, clipped to the box.
struct PictureLayout {
    const char* name;
    const char* image;  // a resource path
    TwipsRect place;
    Colour back{};
};

struct EditorMenuEntry {
    const char* text;
    const char* name;
    const char* editorId;
};

struct EditorSubmenu {
    const char* text;
    const char* name;
    std::vector<EditorMenuEntry> entries;
};

struct MainLayout {
    const char* name;
    const char* caption;
    int clientWidth, clientHeight;  // twips
    Colour background;
    const char* icon;

    const char* labelName;
    const char* labelText;  // centred, wrapping inside its box
    TwipsRect labelPlace;
    double labelFontPoints;
    Colour labelBack, labelFore;

    std::vector<PictureLayout> pictures;  // later ones are drawn in front

    const char* fileMenu;
    const char* exitEntry;
    const char* editorsMenu;
    std::vector<EditorSubmenu> editorSubmenus;
    const char* notesEntry;
    const char* notesText;
};

const MainLayout& mainLayout();

}  // namespace korvalla::layouts
