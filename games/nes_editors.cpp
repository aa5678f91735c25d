/*
 * Describes the editors of the four NES games as plain data: which byte of the save state each
 * field, cheat and list entry sets. The table is built on the first call, and gameEditors() copies
 * it to the front of its own list. WriteGroups later walks a definition, armed cheats first, then
 * the chosen entry, then the fields.
 */
#include "games/nes_editors.h"

#include "core/formats/console.h"

namespace korvalla {

const std::vector<EditorDefinition>& nesEditors()
{
    // Offsets are positions in a Nesticle file, where work RAM starts at 0x2000, so 0x203F is
    // address $003F. WriteGroups pairs the field texts and cheat captions with these entries by
    // position, so the order here must match theirs. In Nes4, choosing "Flying Dino" puts 3 at
    // 0x209A; a text that matches no entry adds no write.
    static const std::vector<EditorDefinition> editors{
        {
            .id = "Nes1",
            .caption = "Korvalla 1",
            .fields = {{"Lives", "Text1", 0x203F}},
            .helpText = "I need some more offsets for this game, can anybody Help?\r\n",
            .console = &nesConsole,
        },
        {
            .id = "Nes2",
            .caption = "Korvalla 2",
            .fields = {
                {"Fire Dino", "Text1", 0x27C8},
                {"Spark Dino", "Text2", 0x27C9},
                {"Swimming Dino", "Text3", 0x27CA},
                {"Flying Dino", "Text4", 0x27CB},
                {"Ax", "Text5", 0x27CC},
            },
            .cheats = {{"Max Lives", "Command2", {{fill(0x27D2, 1, 9)}}}},
            .console = &nesConsole,
        },
        {
            .id = "Nes3",
            .caption = "Korvalla 3",
            // The order of the text boxes, not of the offsets.
            .fields = {
                {"Green Dino", "Text1", 0x2384},
                {"Axes", "Text2", 0x2386},
                {"Red Dino", "Text3", 0x2380},
                {"Blue Dino", "Text4", 0x2381},
                {"Swimming Dino", "Text5", 0x2382},
                {"Flying Dino", "Text6", 0x2383},
                {"Boomerang", "Text7", 0x2385},
                {"Crystal", "Text8", 0x2387},
            },
            .cheats = {{"Max Lives", "Command2", {{fill(0x2394, 1, 99)}}}},
            .console = &nesConsole,
        },
        {
            .id = "Nes4",
            .caption = "Korvalla 4T",
            .cheats = {
                {"All Items", "Command2", {{fill(0x209C, 4, 0xFF)}}},
                {"Many Hearts", "Command3", {{fill(0x2085, 2, 0x20)}}},
            },
            .choice = ChoiceField{
                .control = "Combo1",
                .offset = 0x209A,
                .entries = {
                    {"No Dino", 0},
                    {"Fire Dino", 1},
                    {"Spark Dino", 2},
                    {"Flying Dino", 3},
                    {"Swimming Dino", 4},
                    {"Spinning Dino", 5},
                },
            },
            .console = &nesConsole,
        },
    };
    return editors;
}

}  // namespace korvalla
