#include "games/nes_editors.h"

#include "core/formats/console.h"

namespace korvalla {

const std::vector<EditorDefinition>& nesEditors()
{
    static const std::vector<EditorDefinition> editors{
        {
            .id = "Nes1",
            .caption = "Korvalla 1",
            .fields = {{"Lives", 0x203F}},
            .helpText = "I need some more offsets for this game, can anybody Help?\r\n",
            .console = &nesConsole,
        },
        {
            .id = "Nes2",
            .caption = "Korvalla 2",
            .fields = {
                {"Fire Dino", 0x27C8},
                {"Spark Dino", 0x27C9},
                {"Swimming Dino", 0x27CA},
                {"Flying Dino", 0x27CB},
                {"Ax", 0x27CC},
            },
            .cheats = {{"Max Lives", {{fill(0x27D2, 1, 9)}}}},
            .console = &nesConsole,
        },
        {
            .id = "Nes3",
            .caption = "Korvalla 3",
            // In the order of the window's boxes (Text1 to Text8), not of the offsets.
            .fields = {
                {"Green Dino", 0x2384},
                {"Axes", 0x2386},
                {"Red Dino", 0x2380},
                {"Blue Dino", 0x2381},
                {"Swimming Dino", 0x2382},
                {"Flying Dino", 0x2383},
                {"Boomerang", 0x2385},
                {"Crystal", 0x2387},
            },
            .cheats = {{"Max Lives", {{fill(0x2394, 1, 99)}}}},
            .console = &nesConsole,
        },
        {
            .id = "Nes4",
            .caption = "Korvalla 4T",
            .cheats = {
                {"All Items", {{fill(0x209C, 4, 0xFF)}}},
                {"Many Hearts", {{fill(0x2085, 2, 0x20)}}},
            },
            .choice = ChoiceField{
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
