#include "layouts/editor_layout.h"

namespace korvalla::layouts {

namespace {

using K = ControlLayout::Kind;

// The text colour of the labels in both windows; the field box of Snes2 is blue on black instead.
constexpr Colour red = rgb(0xFF0000);
// The face of the graphical buttons, not their text.
constexpr Colour grey = rgb(0xC0C0C0);

}  // namespace

const std::vector<EditorLayout>& snesLayouts()
{
    static const std::vector<EditorLayout> layouts{
        {
            .editorId = "Snes1",
            .clientWidth = 4620, .clientHeight = 3135,
            .background = systemWindowText,
            .minimizeBox = false, .centred = true, .inTaskBar = false,
            .icon = ":/icons/snes1.png",
            .fileMenu = "file", .loadEntry = "Menufileload", .exitEntry = "MenuFileExit", .undoEntry = "Menufileundo",
            .helpEntry = "help",
            .saveButton = "Command1",
            .fieldBoxes = {"Text1"},
            .controls = {
                {"Text1", K::FieldBox, "", {2280, 600, 255, 285}},
                {"Command1", K::GraphicalButton, "Save!", {2760, 2640, 855, 375}, 12, {}, grey},
                {"Label1", K::Label, "Lives", {1680, 600, 495, 255}, 11.25, systemWindowText, red},
            },
            .tabOrder = {"Command1", "Text1"},
        },
        {
            .editorId = "Snes2",
            .clientWidth = 5895, .clientHeight = 4095,
            .background = rgb(0x000000),
            .minimizeBox = true, .centred = true, .inTaskBar = false,
            .icon = ":/icons/snes2.png",
            .fileMenu = "MenuFile", .loadEntry = "MenuFileLoad", .exitEntry = "MenuFileExit", .undoEntry = "Menufileundo",
            .helpEntry = nullptr,
            .saveButton = "Command1",
            .fieldBoxes = {"Text1"},
            .cheatButtons = {"Command3", "Command4", "Command5", "Command6", "Command7", "Command8", "Command9",
                             "Command10"},
            .controls = {
                {"Label2", K::TransparentLabel, "Gold in thousands", {1680, 240, 2175, 255}, 12, {}, red},
                {"Text1", K::FieldBox, "", {3720, 240, 255, 285}, 11.25, rgb(0x000000), rgb(0x0000FF)},
                {"Command3", K::Button, "", {480, 720, 1695, 375}, 12},
                {"Command8", K::Button, "", {3600, 720, 1455, 300}, 12},
                {"Command5", K::Button, "", {600, 1200, 1335, 375}, 12},
                {"Command6", K::Button, "", {3720, 1200, 1215, 375}, 12},
                {"Command4", K::Button, "", {600, 1680, 1335, 420}, 12},
                {"Command9", K::GraphicalButton, "", {3720, 1680, 1215, 375}, 12, {}, grey},
                {"Command7", K::GraphicalButton, "", {480, 2280, 1695, 375}, 12, {}, grey},
                {"Command10", K::GraphicalButton, "", {3600, 2280, 1455, 375}, 12, {}, grey},
                {"Command1", K::GraphicalButton, "Save!", {3720, 3600, 855, 375}, 12, {}, grey},
            },
            .tabOrder = {"Command1", "Text1", "Command3", "Command4", "Command5", "Command6",
                         "Command7", "Command8", "Command9", "Command10"},
        },
    };
    return layouts;
}

}  // namespace korvalla::layouts
