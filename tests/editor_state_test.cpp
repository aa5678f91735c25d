#include "core/editor_state.h"
#include "tests/test_files.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace korvalla;
using namespace korvalla::testing;

namespace {

// A small editor whose writes overlap, so the final bytes show which group wrote last.
const EditorDefinition overlapping{
    .id = "Test",
    .caption = "Test Editor",
    .fields = {{"Second", 0x12}, {"First", 0x10}},
    .cheats = {
        {"Fives", {{fill(0x10, 4, 5)}}},
        {"Steps", {{ascending(0x11, 3)}, {fill(0x13, 2, 7)}}},
    },
    .choice = ChoiceField{0x11, {{"Zero", 0}, {"Nine", 9}}},
};

// GoogleTest builds a new fixture for each test, so no file or armed cheat carries over. `dir`
// must stay declared before `path`, which is initialised from it.
class EditorStateTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("state.sav");
    EditorState state{overlapping};

    // Writes a known pattern and loads it. The default 0x20 bytes reach past 0x14, the last offset
    // the definition writes, so a save changes bytes without growing the file. It returns void
    // because ASSERT_EQ needs that.
    void loadPattern(std::size_t size = 0x20)
    {
        writeFile(path, patternBytes(size));
        ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    }
    // Toggling flips a cheat, so this arms both only when neither is armed yet.
    void armAll()
    {
        state.toggle(0);
        state.toggle(1);
    }
};

TEST_F(EditorStateTest, StartsWithNoPathEmptyTextsAndUnarmedCheats)
{
    EXPECT_EQ(state.currentPath(), "");
    EXPECT_EQ(state.fieldText(0), "");
    EXPECT_EQ(state.fieldText(1), "");
    EXPECT_EQ(state.cheatCaption(0), "Fives");
    EXPECT_EQ(state.cheatCaption(1), "Steps");
    EXPECT_EQ(state.chosenText(), "");
}

TEST_F(EditorStateTest, LoadReadsTheFieldsInListOrder)
{
    // Offset 0x10 holds 200 and 0x12 holds 42. Field 0 is the one at 0x12, so the texts follow the
    // definition's list and not the offsets.
    writeFile(path, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 200, 17, 42});
    EXPECT_EQ(state.load(path).kind, Outcome::Kind::Done);
    EXPECT_EQ(state.currentPath(), path);
    EXPECT_EQ(state.fieldText(0), "42");
    EXPECT_EQ(state.fieldText(1), "200");
}

TEST_F(EditorStateTest, FieldsPastTheEndLoadAsZero)
{
    writeFile(path, Bytes(0x11, 3));  // holds 0x10 but not 0x12
    state.load(path);
    EXPECT_EQ(state.fieldText(0), "0");
    EXPECT_EQ(state.fieldText(1), "3");
}

TEST_F(EditorStateTest, LoadingAMissingFileCreatesItAndShowsZeros)
{
    EXPECT_EQ(state.load(path).kind, Outcome::Kind::Done);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_EQ(state.fieldText(0), "0");
    EXPECT_EQ(state.fieldText(1), "0");
}

// A name chosen in a file dialog or dropped names a file that exists: one that went away meanwhile is
// not made again, empty, and leaves no path to save into.
TEST_F(EditorStateTest, ALoadThatRefusesMissingFilesMakesNone)
{
    const Outcome outcome = state.load(path, MissingFile::Refuse);
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_EQ(outcome.message, "Could not open \"" + path + "\": No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(platformPath(path)));
    EXPECT_EQ(state.currentPath(), "");
}

// A plain file names itself by its path alone; it is read once, by its load.
TEST_F(EditorStateTest, APlainFileIsNamedByItsPathAndNotReadAgain)
{
    EXPECT_EQ(state.title(), "Test Editor");
    loadPattern();
    EXPECT_EQ(state.title(), "Test Editor");
    EXPECT_EQ(state.savedText("shown"), "shown");
    EXPECT_FALSE(state.canReadAgain());
    const std::string shown = state.fieldText(0);
    writeFile(path, Bytes(0x20, 0));
    EXPECT_EQ(state.readAgain().kind, Outcome::Kind::Skipped);
    EXPECT_EQ(state.fieldText(0), shown);
}

TEST_F(EditorStateTest, ToggleArmsAndDisarms)
{
    state.toggle(1);
    EXPECT_EQ(state.cheatCaption(1), "OK!");
    EXPECT_TRUE(state.armed(1));
    EXPECT_EQ(state.cheatCaption(0), "Fives");
    EXPECT_FALSE(state.armed(0));
    state.toggle(1);
    EXPECT_EQ(state.cheatCaption(1), "Steps");
    EXPECT_FALSE(state.armed(1));
}

TEST_F(EditorStateTest, SaveWritesCheatsInOrderThenTheChoiceThenTheFields)
{
    loadPattern();
    armAll();
    state.choose("Nine");
    state.setFieldText(0, "33");
    state.setFieldText(1, "44");
    FileActivity activity(path);

    EXPECT_EQ(state.save().kind, Outcome::Kind::Done);
    // Taken before the file is read back, so that the test's own opening is not among the recorded
    // ones.
    const std::vector<std::string> seen = activity.take();

    Bytes expected = patternBytes(0x20);
    expected[0x10] = 44;  // Fives, then the field "First"
    expected[0x11] = 9;   // Fives, Steps' 1, then the choice
    expected[0x12] = 33;  // Fives, Steps' 2, then the field "Second"
    expected[0x13] = 7;   // Fives, Steps' 3, then Steps' second group
    expected[0x14] = 7;
    EXPECT_EQ(readFile(path), expected);
    // Fives, Steps' two groups, the choice, the fields: each in its own opening.
    const std::vector<std::string> group{"open", "write", "close"};
    std::vector<std::string> five;
    for (int i = 0; i < 5; ++i)
        five.insert(five.end(), group.begin(), group.end());
    EXPECT_EQ(seen, five);
}

TEST_F(EditorStateTest, DisarmedCheatsAndNoChoiceWriteNothing)
{
    loadPattern();
    // The second toggle undoes the first, so only the fields are left to write, and both of them
    // go into a single opening.
    state.toggle(0);
    state.toggle(0);
    state.choose("nine");  // not an entry: comparison is exact
    state.setFieldText(0, "1");
    state.setFieldText(1, "2");
    FileActivity activity(path);
    EXPECT_EQ(state.save().kind, Outcome::Kind::Done);
    EXPECT_EQ(activity.take(), (std::vector<std::string>{"open", "write", "close"}));

    Bytes expected = patternBytes(0x20);
    expected[0x12] = 1;
    expected[0x10] = 2;
    EXPECT_EQ(readFile(path), expected);
}

TEST_F(EditorStateTest, ArmedCheatsStayArmedAndApplyToTheNextLoadedFile)
{
    loadPattern();
    state.toggle(0);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    EXPECT_EQ(state.cheatCaption(0), "OK!");

    const std::string other = dir.file("other.sav");
    writeFile(other, Bytes(0x18, 0xEE));
    ASSERT_EQ(state.load(other).kind, Outcome::Kind::Done);
    // The leading zero does not make the number octal: it is saved as 238, which is 0xEE.
    state.setFieldText(0, "0238");
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);

    Bytes expected(0x18, 0xEE);
    expected[0x10] = 0xEE;  // field "First" as loaded
    // Fives wrote 5 to 0x10 through 0x13. The two fields then covered 0x10 and 0x12, so its value
    // is left only here and at 0x13.
    expected[0x11] = 5;
    expected[0x12] = 238;
    expected[0x13] = 5;
    EXPECT_EQ(readFile(other), expected);
    EXPECT_EQ(state.fieldText(0), "0238") << "a save reads nothing back";
}

TEST_F(EditorStateTest, SaveGrowsAShortFileToJustPastTheLastByteWritten)
{
    writeFile(path, {});
    state.load(path);
    state.toggle(1);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    // Steps writes 1, 2, 3 from 0x11 and then 7, 7 from 0x13, and the fields, loaded as 0, clear
    // 0x10 and 0x12. The last byte written is at 0x14, so the file ends up 21 bytes long, with
    // zeros in the gap before.
    EXPECT_EQ(readFile(path),
              (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 7, 7}));
}

// A save that wrote to some name of its own would land in the working folder, here the test's.
TEST_F(EditorStateTest, SaveWithoutAPathDoesNothing)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(platformPath(dir.file("")));
    armAll();
    const Outcome outcome = state.save();
    // The working folder belongs to the whole process, so it is put back before the checks and
    // before the temporary folder is removed.
    std::filesystem::current_path(before);
    EXPECT_EQ(outcome.kind, Outcome::Kind::Skipped);
    // Nothing in this test creates a file at `path`, so the folder is empty unless the save wrote
    // something.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("")));
}

TEST_F(EditorStateTest, LoadingAnEmptyNameClearsThePathButKeepsTheTexts)
{
    loadPattern();
    const std::string shown = state.fieldText(0);
    armAll();
    EXPECT_EQ(state.load("").kind, Outcome::Kind::Skipped);
    EXPECT_EQ(state.currentPath(), "");
    EXPECT_EQ(state.fieldText(0), shown);
    // The cheats are armed at this point, so the save would have something to write; the missing
    // path alone makes it skip, and the file loaded earlier stays as it was.
    EXPECT_EQ(state.save().kind, Outcome::Kind::Skipped);
    EXPECT_EQ(readFile(path), patternBytes(0x20));
}

TEST_F(EditorStateTest, ABadFieldTextFailsTheSaveBeforeAnythingIsWritten)
{
    loadPattern();
    armAll();
    state.choose("Nine");
    // The first field is valid and the cheats and the choice come before the fields in a save. An
    // untouched file therefore shows that every text is checked before the first write.
    state.setFieldText(0, "7");
    state.setFieldText(1, "x");

    const Outcome outcome = state.save();
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_EQ(outcome.message, "First: \"x\" is not a number from 0 to 255. Nothing was saved.");
    EXPECT_EQ(readFile(path), patternBytes(0x20));
    // The bad text and the armed cheat are both kept, so the user can correct the field and save
    // again.
    EXPECT_EQ(state.fieldText(1), "x");
    EXPECT_EQ(state.cheatCaption(0), "OK!");
}

TEST_F(EditorStateTest, AFailedLoadLeavesNoPathToSaveInto)
{
    loadPattern();
    const std::string shown = state.fieldText(0);
    const std::string folder = dir.file("folder");
    // A folder exists but cannot be opened as a file, which makes the load fail where a missing
    // name would have been created.
    std::filesystem::create_directory(folder);

    const Outcome outcome = state.load(folder);
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_EQ(outcome.message, "Could not open \"" + folder + "\": Is a directory");
    // The earlier successful load does not count any more. Were its path kept, the save below
    // would write the armed cheats into the old file.
    EXPECT_EQ(state.currentPath(), "");
    EXPECT_EQ(state.fieldText(0), shown);
    armAll();
    EXPECT_EQ(state.save().kind, Outcome::Kind::Skipped);
    EXPECT_EQ(readFile(path), patternBytes(0x20));
}

}  // namespace
