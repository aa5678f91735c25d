#pragma once

#include "core/editor_state.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace korvalla::testing {

using Changes = std::vector<std::pair<Offset, Byte>>;

// A save of two groups, the first of two runs: the cheat's, then the field's.
inline const EditorDefinition twoGroups{
    .id = "Test",
    .caption = "Test Editor",
    .fields = {{"Value", 0x20}},
    .cheats = {{"Split", {{fill(0x04, 2, 0x11), fill(0x10, 2, 0x22)}}}},
};
inline const Changes cheatGroup{{0x04, 0x11}, {0x05, 0x11}, {0x10, 0x22}, {0x11, 0x22}};
inline const Changes bothGroups{{0x04, 0x11}, {0x05, 0x11}, {0x10, 0x22}, {0x11, 0x22}, {0x20, 9}};

// A file of 0x30 bytes loaded into the two-group editor, its cheat armed and its field set to 9.
class TwoGroupSaveTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("state.sav");
    EditorState state{twoGroups};

    void SetUp() override
    {
        writeFile(path, patternBytes(0x30));
        ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
        state.toggle(0);
        state.setFieldText(0, "9");
    }

    static Bytes changed(const Changes& changes)
    {
        Bytes bytes = patternBytes(0x30);
        for (const auto& [offset, value] : changes)
            bytes[offset] = value;
        return bytes;
    }
};

}  // namespace korvalla::testing
