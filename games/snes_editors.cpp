#include "games/snes_editors.h"

#include "core/formats/console.h"

namespace korvalla {

const std::vector<EditorDefinition>& snesEditors()
{
    static const std::vector<EditorDefinition> editors{
        {
            .id = "Snes1",
            .caption = "Super Korvalla",
            .fields = {{"Lives", 0xF20}},
            .helpText = "I need some more offsets for this game, can anybody Help?\r\n",
            .console = &snesConsole,
        },
        {
            .id = "Snes2",
            .caption = "Super Korvalla 2",
            .fields = {{"Gold in thousands", 0x104C}},
            .cheats = {
                {"All Weapons", {{fill(0x105F, 14, 1)}}},
                {"All Armor", {{fill(0x106D, 5, 1)}}},
                {"All Shields", {{fill(0x1072, 5, 1)}}},
                {"All Magic", {{fill(0x1077, 1, 1), fill(0x1088, 8, 1)}}},
                {"All Equipment", {{ascending(0x1078, 11), fill(0x1083, 5, 1)}}},
                {"All Abilities", {{fill(0x108F, 4, 1)}}},
                {"13 Hearts", {{fill(0xD31, 1, 0xD0)}, {fill(0xD2D, 1, 0xD0)}}},
                {"Tons of MP", {{fill(0xD2F, 1, 0x14), fill(0xD33, 1, 0x14)}}},
            },
            .console = &snesConsole,
        },
    };
    return editors;
}

}  // namespace korvalla
