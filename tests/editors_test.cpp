// The registry that joins every game's table with its window's layout: each game has a window that
// shows its whole table, an entry in the main window's menu, and the pictures its layouts name.
#include "games/game_editors.h"
#include "layouts/editors.h"
#include "layouts/main_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

using namespace korvalla;
using namespace korvalla::layouts;

namespace {

// A picture that a layout names (":/icons/nes1.png") is that file of layouts/, from which the
// desktop program's resources and the page's site are both made.
void expectPicture(const char* resource, std::string_view whose)
{
    const std::string_view path(resource);
    ASSERT_TRUE(path.starts_with(":/")) << whose << ": " << path;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(KORVALLA_LAYOUTS) / path.substr(2)))
        << whose << " names " << path << ", which layouts/ does not hold";
}

TEST(Editors, EveryGameHasAWindowThatShowsItsWholeTable)
{
    ASSERT_NO_THROW(editors());
    EXPECT_EQ(editors().size(), gameEditors().size());
}

TEST(Editors, EveryGameIsInTheMainWindowsMenuInTheirOrder)
{
    std::vector<std::string> inMenu;
    for (const EditorSubmenu& submenu : mainLayout().editorSubmenus)
        for (const EditorMenuEntry& entry : submenu.entries)
            inMenu.push_back(entry.editorId);
    std::vector<std::string> games;
    for (const Editor& editor : editors())
        games.push_back(editor.definition.id);
    EXPECT_EQ(inMenu, games);
}

TEST(Editors, EveryPictureTheLayoutsNameIsThere)
{
    for (const Editor& editor : editors())
        if (*editor.layout.icon)  // otherwise the platform's own icon
            expectPicture(editor.layout.icon, editor.definition.id);
    expectPicture(mainLayout().icon, "the main window");
    for (const PictureLayout& picture : mainLayout().pictures)
        expectPicture(picture.image, picture.name);
}

TEST(Editors, LabelsAndBoxesAreInFieldOrder)
{
    auto labels = [](std::string_view id) {
        const Editor editor = findEditor(id);
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < editor.definition.fields.size(); ++i)
            shown.push_back(editor.layout.fieldBoxes[i] + (" " + editor.definition.fields[i].label));
        return shown;
    };
    EXPECT_EQ(labels("Nes3"), (std::vector<std::string>{
                                  "Text1 Green Dino", "Text2 Axes", "Text3 Red Dino",
                                  "Text4 Blue Dino", "Text5 Swimming Dino", "Text6 Flying Dino",
                                  "Text7 Boomerang", "Text8 Crystal"}));
    EXPECT_EQ(labels("Nes2"), (std::vector<std::string>{
                                  "Text1 Fire Dino", "Text2 Spark Dino", "Text3 Swimming Dino",
                                  "Text4 Flying Dino", "Text5 Ax"}));
    EXPECT_EQ(labels("Snes2"), (std::vector<std::string>{"Text1 Gold in thousands"}));
}

TEST(Editors, CheatNamesAndButtonsAreInSaveOrder)
{
    auto cheats = [](std::string_view id) {
        const Editor editor = findEditor(id);
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < editor.definition.cheats.size(); ++i)
            shown.push_back(editor.layout.cheatButtons[i] + (" " + editor.definition.cheats[i].name));
        return shown;
    };
    EXPECT_EQ(cheats("Snes2"), (std::vector<std::string>{
                                   "Command3 All Weapons", "Command4 All Armor",
                                   "Command5 All Shields", "Command6 All Magic",
                                   "Command7 All Equipment", "Command8 All Abilities",
                                   "Command9 13 Hearts", "Command10 Tons of MP"}));
    EXPECT_EQ(cheats("Nes4"),
              (std::vector<std::string>{"Command2 All Items", "Command3 Many Hearts"}));
    EXPECT_EQ(cheats("Nes2"), (std::vector<std::string>{"Command2 Max Lives"}));
    EXPECT_EQ(cheats("Nes3"), (std::vector<std::string>{"Command2 Max Lives"}));
    EXPECT_TRUE(cheats("Nes1").empty());
    EXPECT_TRUE(cheats("Snes1").empty());
}

}  // namespace
