#include "layouts/editor_layout.h"

namespace korvalla::layouts {

namespace {

using K = ControlLayout::Kind;

// The text colour of the field boxes and labels in Nes2, of the label in Nes1 and of the field
// boxes alone in Nes3.
constexpr Colour red = rgb(0xFF0000);
// Given as `fore` of a graphical button, so it paints the button's face and not its text.
constexpr Colour grey = rgb(0xC0C0C0);
// Both the window background of Nes3 and the back of its labels, which therefore show no box
// around their text; the two have to change together.
constexpr Colour lilac = rgb(0x8080FF);

}  // namespace

const std::vector<EditorLayout>& nesLayouts()
{
    static const std::vector<EditorLayout> layouts{
        {
            .editorId = "Nes1",
            .clientWidth = 4620, .clientHeight = 3135,
            .background = systemMenuText,
            .minimizeBox = false, .centred = false, .inTaskBar = false,
            .icon = ":/icons/nes1.png",
            .fileMenu = "file", .loadEntry = "Menufileload", .exitEntry = "MenuFileExit", .undoEntry = "Menufileundo",
            .helpEntry = "help",
            .saveButton = "Command1",
            .fieldBoxes = {"Text1"},
            .controls = {
                {"Command1", K::GraphicalButton, "Save!", {2640, 2640, 855, 375}, 12, {}, grey},
                {"Text1", K::FieldBox, "", {1920, 720, 255, 285}},
                {"Label1", K::Label, "Lives", {1320, 720, 495, 255}, 11.25, systemWindowText, red},
            },
            .tabOrder = {"Text1", "Command1"},
        },
        {
            .editorId = "Nes2",
            .clientWidth = 5235, .clientHeight = 3780,
            .background = systemWindowText,
            .minimizeBox = false, .centred = true, .inTaskBar = true,
            .icon = ":/icons/nes2.png",
            .fileMenu = "Menufile", .loadEntry = "MenuFileload", .exitEntry = "Menufileexit", .undoEntry = "Menufileundo",
            .helpEntry = nullptr,
            .saveButton = "Command1",
            .fieldBoxes = {"Text1", "Text2", "Text3", "Text4", "Text5"},
            .cheatButtons = {"Command2"},
            .controls = {
                {"Text5", K::FieldBox, "", {1920, 1080, 255, 285}, 11.25, systemWindowFrame, red},
                {"Text4", K::FieldBox, "", {1920, 1440, 255, 285}, 11.25, systemWindowFrame, red},
                {"Text3", K::FieldBox, "", {1920, 1800, 255, 285}, 11.25, systemWindowFrame, red},
                {"Text2", K::FieldBox, "", {1920, 2160, 255, 285}, 11.25, systemWindowFrame, red},
                {"Text1", K::FieldBox, "", {1920, 2520, 255, 285}, 11.25, systemWindowFrame, red},
                {"Command2", K::Button, "", {3240, 1200, 975, 495}, 11.25},
                {"Command1", K::Button, "Save!", {3840, 3120, 975, 375}, 11.25},
                {"Label5", K::Label, "Fire Dino", {840, 2520, 975, 255}, 11.25, systemWindowText, red},
                {"Label4", K::Label, "Spark Dino", {600, 2160, 1215, 255}, 11.25, systemWindowText, red},
                {"Label3", K::Label, "Swimming Dino", {120, 1800, 1695, 375}, 11.25, systemWindowText, red},
                {"Label2", K::Label, "Flying Dino", {600, 1440, 1215, 375}, 11.25, systemWindowText, red},
                {"Label1", K::Label, "Ax", {1560, 1080, 255, 255}, 11.25, systemWindowText, red},
            },
            .tabOrder = {"Command1", "Command2", "Text1", "Text2", "Text3", "Text4", "Text5"},
        },
        {
            .editorId = "Nes3",
            .clientWidth = 5385, .clientHeight = 4260,
            .background = lilac,
            .minimizeBox = false, .centred = true, .inTaskBar = false,
            .icon = "",
            .fileMenu = "Menufile", .loadEntry = "MenuFileload", .exitEntry = "Menufileexit", .undoEntry = "Menufileundo",
            .helpEntry = nullptr,
            .saveButton = "Command1",
            .fieldBoxes = {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "Text8"},
            .cheatButtons = {"Command2"},
            .controls = {
                {"Text1", K::FieldBox, "", {1800, 960, 375, 285}, 9.75, systemWindowFrame, red},
                {"Text5", K::FieldBox, "", {1800, 1320, 375, 285}, 9.75, systemWindowFrame, red},
                {"Text3", K::FieldBox, "", {1800, 1680, 375, 285}, 9.75, systemWindowFrame, red},
                {"Text4", K::FieldBox, "", {1800, 2040, 375, 285}, 9.75, systemWindowFrame, red},
                {"Text6", K::FieldBox, "", {1800, 2400, 375, 285}, 9.75, systemWindowFrame, red},
                {"Text2", K::FieldBox, "", {3840, 960, 375, 285}, 9.75, rgb(0x000000), red},
                {"Text7", K::FieldBox, "", {3840, 1320, 375, 285}, 9.75, rgb(0x000000), red},
                {"Text8", K::FieldBox, "", {3840, 1680, 375, 285}, 9.75, rgb(0x000000), red},
                {"Command2", K::Button, "", {3240, 2040, 975, 495}, 11.25},
                {"Command1", K::Button, "Save!", {3840, 3600, 975, 375}, 11.25},
                {"Label1", K::Label, "Green Dino", {600, 960, 1215, 255}, 12, lilac},
                {"Label5", K::Label, "Swimming Dino", {120, 1320, 1815, 375}, 12, lilac},
                {"Label2", K::Label, "Red Dino", {840, 1680, 975, 255}, 12, lilac},
                {"Label4", K::Label, "Blue Dino", {720, 2040, 1095, 255}, 12, lilac},
                {"Label6", K::Label, "Flying Dino", {600, 2400, 1215, 495}, 12, lilac},
                {"Label3", K::Label, "Axes", {3240, 960, 615, 255}, 12, lilac},
                {"Label7", K::Label, "Boomerang", {2520, 1320, 1335, 375}, 12, lilac},
                {"Label8", K::Label, "Crystal", {3000, 1680, 735, 375}, 12, lilac},
            },
            .tabOrder = {"Command1", "Text2", "Text3", "Text4", "Text5", "Text1", "Command2",
                         "Text6", "Text7", "Text8"},
        },
        {
            .editorId = "Nes4",
            .clientWidth = 4800, .clientHeight = 3030,
            .background = rgb(0x000000),
            .minimizeBox = false, .centred = true, .inTaskBar = false,
            .icon = ":/icons/nes4.png",
            .fileMenu = "menufile", .loadEntry = "menufileload", .exitEntry = "menufileexit", .undoEntry = "Menufileundo",
            .helpEntry = nullptr,
            .saveButton = "Command1",
            .cheatButtons = {"Command2", "Command3"},
            .choiceList = "Combo1",
            .controls = {
                {"Command2", K::Button, "", {1920, 480, 975, 495}, 11.25},
                {"Combo1", K::ChoiceList, "Dino", {1680, 1080, 1575, 360}, 9.75, systemActiveBorder},
                {"Command3", K::Button, "", {1920, 1560, 975, 495}, 11.25},
                {"Command1", K::Button, "Save!", {3600, 2400, 975, 375}, 11.25},
            },
            .tabOrder = {"Command1", "Command2", "Combo1", "Command3"},
        },
    };
    return layouts;
}

}  // namespace korvalla::layouts
