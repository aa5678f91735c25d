#include "layouts/main_layout.h"

namespace korvalla::layouts {

namespace {

// Its box of 1695 x 2025 twips is 113 x 135 pixels, the whole image.
constexpr const char* dino = ":/images/dino.gif";    // 113 x 135, with a transparent colour
// Its boxes are 49 pixels square and cut the image; the two also reach over the window's edges,
// the first by 8 pixels at the top left.
constexpr const char* gem = ":/images/gem.gif";      // 72 x 72
// Its boxes show 105 x 97 pixels of it.
constexpr const char* hills = ":/images/hills.jpg";  // 120 x 128
// Boxes of 255 twips show 17 pixels of its width, those of 135 twips show 9.
constexpr const char* studs = ":/images/studs.gif";  // 96 x 9

}  // namespace

const MainLayout& mainLayout()
{
    // A submenu entry's third text is the editor's id, which has to match one in editors(); the
    // object names count the other way, as with EditorNES3 for Nes1.
    static const MainLayout layout{
        .name = "mainmenu",
        .caption = "Drevvik's Korvalla Editor",
        .clientWidth = 5520, .clientHeight = 3225,
        .background = rgb(0xFFFFFF),
        .icon = ":/icons/main.png",

        .labelName = "Label1",
        .labelText = "           Drevvik's            Korvalla Editor",
        .labelPlace = {1560, 2520, 2775, 855},
        .labelFontPoints = 12,
        .labelBack = rgb(0xFFFFFF), .labelFore = rgb(0x0000FF),

        .pictures = {
            {"Picture1", dino, {1920, 360, 1695, 2025}, rgb(0xFFFFFF)},
            {"Picture2", gem, {-120, -120, 735, 735}},
            {"Picture21", gem, {5280, 3000, 735, 735}},
            {"Picture13", hills, {3600, 600, 1575, 1455}},
            {"Picture20", hills, {0, 840, 1575, 1455}},
            {"Picture4", studs, {2760, 2160, 255, 135}},
            {"Picture6", studs, {3120, 120, 255, 135}},
            {"Picture8", studs, {360, 2640, 255, 135}},
            {"Picture14", studs, {4680, 2760, 255, 135}},
            {"Picture15", studs, {1320, 3000, 255, 135}},
            {"Picture16", studs, {480, 1320, 255, 135}},
            {"Picture17", studs, {1080, 240, 255, 135}},
            {"Picture9", studs, {5040, 240, 135, 135}},
            {"Picture12", studs, {4440, 840, 135, 135}},
        },

        .fileMenu = "file",
        .exitEntry = "fileexit",
        .editorsMenu = "EditorS",
        .editorSubmenus = {
            {"Nes", "EditorSNES", {
                {"Korvalla 1", "EditorNES3", "Nes1"},
                {"Korvalla 2", "EditorNES2", "Nes2"},
                {"Korvalla 3", "EditorNES1", "Nes3"},
                {"Korvalla 4", "EditorNES0", "Nes4"},
            }},
            {"Snes", "EditorsSNES", {
                {"Super Korvalla ", "EditorSNES2", "Snes1"},
                {"Super Korvalla 2", "EditorSNES1", "Snes2"},
            }},
        },
        .notesEntry = "note",
        .notesText = "This program is for Nesticle and Zsnes Save States.\r\n",
    };
    return layout;
}

}  // namespace korvalla::layouts
