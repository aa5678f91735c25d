#include "games/game_editors.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvalla;
using namespace korvalla::testing;

namespace {

// A game added since has its place among these.
TEST(GameEditors, TheSixGamesAreInMenuOrder)
{
    const std::vector<std::pair<std::string, std::string>> six{
        {"Nes1", "Korvalla 1"},
        {"Nes2", "Korvalla 2"},
        {"Nes3", "Korvalla 3"},
        {"Nes4", "Korvalla 4T"},
        {"Snes1", "Super Korvalla"},
        {"Snes2", "Super Korvalla 2"},
    };
    std::vector<std::pair<std::string, std::string>> games;
    for (const EditorDefinition& definition : gameEditors())
        if (std::any_of(six.begin(), six.end(), [&](const auto& game) { return game.first == definition.id; }))
            games.emplace_back(definition.id, definition.caption);
    EXPECT_EQ(games, six);
}

TEST(GameEditors, HelpTextsEndInALineBreak)
{
    // The line break is part of the expected text, so a table that leaves it out or ends in a bare
    // line feed fails.
    const std::string help = "I need some more offsets for this game, can anybody Help?\r\n";
    EXPECT_EQ(gameEditor("Nes1").helpText, help);
    EXPECT_EQ(gameEditor("Snes1").helpText, help);
    // These editors must have no help text at all: an empty one would still count as a value and
    // fail.
    for (const char* id : {"Nes2", "Nes3", "Nes4", "Snes2"})
        EXPECT_FALSE(gameEditor(id).helpText.has_value()) << id;
}

// One editor's load from a fixture and its full save: every cheat armed, a choice made where there
// is one, every field given a new text. The bytes are the tables' own, written out by hand.
struct FullSave {
    std::string id;
    std::vector<std::pair<Offset, Byte>> fixture;  // set in a pattern file before the load
    std::vector<std::string> loaded;               // the texts the load shows, in field order
    std::vector<std::string> typed;                // the texts the save writes
    std::string choice;
    std::vector<std::pair<Offset, Byte>> changed;  // every byte the save changes
};

// GoogleTest finds this through argument-dependent lookup and names a failing parameter by its id
// instead of dumping the struct's bytes; it must stay in the namespace of FullSave.
void PrintTo(const FullSave& save, std::ostream* out) { *out << save.id; }

class FullSaveTest : public ::testing::TestWithParam<FullSave> {};

TEST_P(FullSaveTest, ChangesExactlyTheDocumentedBytes)
{
    const FullSave& c = GetParam();
    const EditorDefinition& definition = gameEditor(c.id);
    TempDir dir;
    const std::string path = dir.file("state");
    // The size must exceed every offset in the entries below, since the indexing does not grow the
    // bytes; the highest now is 0x27D2.
    Bytes original = patternBytes(0x2800);
    for (const auto& [offset, value] : c.fixture)
        original[offset] = value;
    writeFile(path, original);

    EditorState state(definition);
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    // Must stop the test before the loop, which indexes the definition's fields by the length of
    // `loaded`: with fewer fields it would run past their end, with more the extra ones would go
    // untested.
    ASSERT_EQ(definition.fields.size(), c.loaded.size());
    for (std::size_t i = 0; i < c.loaded.size(); ++i) {
        EXPECT_EQ(state.fieldText(i), c.loaded[i]) << definition.fields[i].label;
        state.setFieldText(i, c.typed[i]);
    }
    for (std::size_t i = 0; i < definition.cheats.size(); ++i)
        state.toggle(i);
    state.choose(c.choice);

    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    Bytes expected = original;
    // Pairs are applied in order, so for an offset listed twice the last value counts; the entries
    // therefore give the bytes as they stand after the whole save.
    for (const auto& [offset, value] : c.changed)
        expected[offset] = value;
    EXPECT_EQ(readFile(path), expected);
}

// Pairs consecutive offsets with the values given: run(0x2085, {32, 32}) gives 0x2085 = 32 and
// 0x2086 = 32.
std::vector<std::pair<Offset, Byte>> run(Offset first, std::initializer_list<Byte> values)
{
    std::vector<std::pair<Offset, Byte>> bytes;
    for (const Byte value : values)
        bytes.emplace_back(first++, value);
    return bytes;
}

// Puts the parts one after another without sorting them or removing repeated offsets.
std::vector<std::pair<Offset, Byte>> joined(
    std::initializer_list<std::vector<std::pair<Offset, Byte>>> parts)
{
    std::vector<std::pair<Offset, Byte>> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Texts stand in field order but bytes in offset order, and the two differ for Nes3. Its first
// field shows "14", the byte at 0x2384, so the "1" typed there is the fifth value of the run saved
// from 0x2380; the second shows "16" from 0x2386, so its "2" is the seventh. Bytes outside the
// fields' offsets, such as 0x27D2 for Nes2 and 0x2394 for Nes3, come from the armed cheats.
INSTANTIATE_TEST_SUITE_P(
    SixGames, FullSaveTest,
    ::testing::Values(
        FullSave{"Nes1", {{0x203F, 3}}, {"3"}, {"9"}, "", {{0x203F, 9}}},
        FullSave{"Nes2",
                 run(0x27C8, {0, 1, 2, 3, 255}),
                 {"0", "1", "2", "3", "255"},
                 {"5", "6", "7", "8", "25"},
                 "",
                 joined({run(0x27C8, {5, 6, 7, 8, 25}), {{0x27D2, 9}}})},
        FullSave{"Nes3",
                 run(0x2380, {10, 11, 12, 13, 14, 15, 16, 17}),
                 {"14", "16", "10", "11", "12", "13", "15", "17"},
                 {"1", "2", "3", "4", "5", "6", "7", "8"},
                 "",
                 joined({run(0x2380, {3, 4, 5, 6, 1, 7, 2, 8}), {{0x2394, 99}}})},
        FullSave{"Nes4",
                 {},
                 {},
                 {},
                 "Spinning Dino",
                 joined({run(0x209C, {255, 255, 255, 255}), run(0x2085, {32, 32}),
                         {{0x209A, 5}}})},
        FullSave{"Snes1", {{0xF20, 120}}, {"120"}, {"4"}, "", {{0xF20, 4}}},
        FullSave{"Snes2",
                 {{0x104C, 7}},
                 {"7"},
                 {"9"},
                 "",
                 joined({{{0x104C, 9}},
                         run(0x105F, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),  // weapons
                         run(0x106D, {1, 1, 1, 1, 1}),                            // armor
                         run(0x1072, {1, 1, 1, 1, 1}),                            // shields
                         run(0x1077, {1}),                                        // magic
                         run(0x1078, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),        // equipment
                         run(0x1083, {1, 1, 1, 1, 1}),
                         run(0x1088, {1, 1, 1, 1, 1, 1, 1, 1}),  // magic, 0x108F shared
                         run(0x1090, {1, 1, 1}),                 // abilities
                         {{0xD31, 0xD0}, {0xD2D, 0xD0}},         // hearts
                         {{0xD2F, 0x14}, {0xD33, 0x14}}})}));     // MP

// Arms all eight cheats and leaves the gold text as loaded. The expected calls are ten rounds of
// open, write and close, so merging groups into one opening or splitting a group's write changes
// the list and fails here.
TEST(Snes2, AFullSaveOpensTheFileOnceForEachOfItsTenGroups)
{
    TempDir dir;
    const std::string path = dir.file("state.zs1");
    writeFile(path, patternBytes(0x1100));
    EditorState state(gameEditor("Snes2"));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    for (std::size_t i = 0; i < 8; ++i)
        state.toggle(i);
    // Made after the load, because the list compared below holds the save's calls alone.
    FileActivity activity(path);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);

    std::vector<std::string> expected;
    for (int group = 0; group < 10; ++group)
        expected.insert(expected.end(), {"open", "write", "close"});
    EXPECT_EQ(activity.take(), expected);
}

TEST(Snes2, OnlyAllEquipmentWritesItsAscendingRunAndTheGold)
{
    TempDir dir;
    const std::string path = dir.file("state.zs1");
    writeFile(path, patternBytes(0x1100));
    EditorState state(gameEditor("Snes2"));
    state.load(path);
    // Index 4 is "All Equipment", which writes two runs that meet: 0x1078 to 0x1082 counts up from
    // 1 to 11, and 0x1083 to 0x1087 is all ones.
    state.toggle(4);
    // Zero is a value to be written like any other: the byte at 0x104C must become 0.
    state.setFieldText(0, "0");
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);

    Bytes expected = patternBytes(0x1100);
    for (const auto& [offset, value] : joined({run(0x1078, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
                                               run(0x1083, {1, 1, 1, 1, 1}), {{0x104C, 0}}}))
        expected[offset] = value;
    EXPECT_EQ(readFile(path), expected);
}

// Nes4 has no text fields, so with no cheat armed and no choice made there is nothing to write.
// The save must still open and close the file and report Done, with no write between the two.
TEST(Nes4, ASaveWithNothingArmedOrChosenChangesNoByteButStillSaves)
{
    TempDir dir;
    const std::string path = dir.file("state.ss0");
    writeFile(path, patternBytes(0x2100));
    EditorState state(gameEditor("Nes4"));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    FileActivity activity(path);
    EXPECT_EQ(state.save().kind, Outcome::Kind::Done);
    EXPECT_EQ(activity.take(), (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(readFile(path), patternBytes(0x2100));
}

// The values run from 0 to 5, but the texts are matched by name, not by their place here. "No
// Dino" is a real choice that writes 0 to 0x209A, unlike making no choice, which leaves that byte
// alone.
TEST(Nes4, EveryEntryWritesItsValue)
{
    const std::vector<std::pair<std::string, Byte>> entries{
        {"No Dino", 0},       {"Fire Dino", 1},     {"Spark Dino", 2},
        {"Flying Dino", 3},   {"Swimming Dino", 4}, {"Spinning Dino", 5}};
    TempDir dir;
    const std::string path = dir.file("state.ss0");
    for (const auto& [text, value] : entries) {
        // The file is written anew and the editor made anew for each entry, so that no byte or
        // choice of the round before can make the next one pass.
        writeFile(path, patternBytes(0x2100));
        EditorState state(gameEditor("Nes4"));
        state.load(path);
        state.choose(text);
        ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
        Bytes expected = patternBytes(0x2100);
        expected[0x209A] = value;
        EXPECT_EQ(readFile(path), expected) << text;
    }
}

}  // namespace
