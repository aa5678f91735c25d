/*
 * Describes the two SNES games' editors as plain data, which gameEditors() appends after the NES
 * ones. A cheat may hold several groups, each with several runs, and WriteGroups hands them over
 * in the order listed.
 */
#include "games/snes_editors.h"

#include "core/formats/console.h"

namespace korvalla {

const std::vector<EditorDefinition>& snesEditors()
{
    // Offsets are positions in a ZSNES file, where work RAM starts at 0xC13, so 0xF20 is $7E030D.
    // "13 Hearts" is two groups, 0xD31 before 0xD2D, while "Tons of MP" has both its bytes in one.
    static const std::vector<EditorDefinition> editors{
        {
            .id = "Snes1",
            .caption = "Super Korvalla",
            .fields = {{"Lives", "Text1", 0xF20}},
            .helpText = "I need some more offsets for this game, can anybody Help?\r\n",
            .console = &snesConsole,
        },
        {
            .id = "Snes2",
            .caption = "Super Korvalla 2",
            .fields = {{"Gold in thousands", "Text1", 0x104C}},
            .cheats = {
                {"All Weapons", "Command3", {{fill(0x105F, 14, 1)}}},
                {"All Armor", "Command4", {{fill(0x106D, 5, 1)}}},
                {"All Shields", "Command5", {{fill(0x1072, 5, 1)}}},
                {"All Magic", "Command6", {{fill(0x1077, 1, 1), fill(0x1088, 8, 1)}}},
                {"All Equipment", "Command7", {{ascending(0x1078, 11), fill(0x1083, 5, 1)}}},
                {"All Abilities", "Command8", {{fill(0x108F, 4, 1)}}},
                {"13 Hearts", "Command9", {{fill(0xD31, 1, 0xD0)}, {fill(0xD2D, 1, 0xD0)}}},
                {"Tons of MP", "Command10", {{fill(0xD2F, 1, 0x14), fill(0xD33, 1, 0x14)}}},
            },
            .console = &snesConsole,
        },
    };
    return editors;
}

}  // namespace korvalla
