#include "core/editor_state.h"
#include "games/game_editors.h"
#include "tests/edit_everything.h"
#include "tests/test_files.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace korvalla;
using namespace korvalla::testing;

namespace {

struct UndoCase {
    const EditorDefinition* editor;
    std::size_t fileSize;  // 0x2800 holds every offset; 0x100 is grown by the save; 0x203F by a byte
};

// GoogleTest finds this by argument type and uses it to name the case in a failure message.
void PrintTo(const UndoCase& c, std::ostream* out) { *out << c.editor->id << "/" << c.fileSize; }

class UndoFullSave : public ::testing::TestWithParam<UndoCase> {};

TEST_P(UndoFullSave, GivesBackTheFileByteForByteAndItsLength)
{
    const UndoCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("state");
    const Bytes original = patternBytes(c.fileSize);
    writeFile(path, original);
    EditorState state(*c.editor);
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    // Loading alone leaves nothing to undo; only a save does.
    EXPECT_FALSE(state.canUndoSave());
    armEverything(state);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    ASSERT_TRUE(state.canUndoSave());
    ASSERT_NE(readFile(path), original) << "the save changed nothing, so the undo proves nothing";

    const Outcome undone = state.undoSave();
    EXPECT_EQ(undone.kind, Outcome::Kind::Done) << undone.message;
    // Comparing the vectors compares their lengths too, so for the 0x100 file this also shows that
    // the part added by the save was cut off again.
    EXPECT_EQ(readFile(path), original);
    EXPECT_FALSE(state.canUndoSave());
    EXPECT_EQ(state.undoSave().kind, Outcome::Kind::Skipped);
    for (std::size_t i = 0; i < c.editor->fields.size(); ++i)
        EXPECT_EQ(state.fieldText(i), "9") << "an undo changes the file, not the texts";
}

std::vector<UndoCase> everyEditorTwiceAndOneByteShort()
{
    std::vector<UndoCase> cases;
    for (const EditorDefinition& editor : gameEditors())
        for (const std::size_t size : {0x2800, 0x100})
            cases.push_back({&editor, size});
    // The file ends right before Korvalla 1's one field, which the save adds as its last byte.
    cases.push_back({&gameEditor("Nes1"), 0x203F});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SixGames, UndoFullSave, ::testing::ValuesIn(everyEditorTwiceAndOneByteShort()),
                         [](const auto& info) {
                             const std::size_t size = info.param.fileSize;
                             return info.param.editor->id +
                                    (size == 0x2800 ? "_Whole" : size == 0x100 ? "_Short" : "_AByteShort");
                         });

// Each test starts with one save done and its undo still on offer.
class UndoTest : public ::testing::Test {
protected:
    // Declared before path, which is built from it; members are initialised in this order.
    TempDir dir;
    std::string path = dir.file("super2.zs1");
    EditorState state{gameEditor("Snes2")};
    // Long enough for the highest byte written, 0x106C, so this save does not change the file's
    // length.
    Bytes original = patternBytes(0x1100);

    void SetUp() override
    {
        writeFile(path, original);
        ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
        state.toggle(0);  // "All Weapons", 0x105F..0x106C
        state.setFieldText(0, "9");
        ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    }

    // Takes a copy and flips all eight bits of one byte, so the result differs whatever the byte
    // held.
    static Bytes changed(Bytes bytes, Offset offset)
    {
        bytes[offset] ^= 0xFF;
        return bytes;
    }

    std::string refused() const
    {
        return "Could not undo the save into \"" + path + "\": the file has changed since (the "
               "emulator or another window saved into it). Nothing was written.";
    }
};

// Whatever another program did to the file since the save, the undo writes nothing: the file is
// left as that program left it, and the undo, which can never succeed now, is no longer offered.
TEST_F(UndoTest, IsRefusedWritingNothingWhenTheFileChangedSince)
{
    // The lambdas below hold this by reference, and each round compares its fresh save with it.
    const Bytes saved = readFile(path);
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"a written byte", [&] { writeFile(path, changed(saved, 0x1066)); }},
        {"a byte the save did not write", [&] { writeFile(path, changed(saved, 0x10)); }},
        {"a longer file", [&] { Bytes longer = saved; longer.push_back(0); writeFile(path, longer); }},
        {"a shorter file", [&] { writeFile(path, Bytes(saved.begin(), saved.end() - 1)); }},
        {"a rewrite of the same length and bytes", [&] { writeFile(path, saved); }},
        {"another file put in its place", [&] {
             // The bytes are the same as those saved, but the path now leads to a different file.
             const std::string other = dir.file("newer");
             writeFile(other, saved);
             std::filesystem::rename(other, path);
         }},
        {"a rename away and back", [&] {
             // Name, bytes and length all end as they were, and the undo is still expected to be
             // refused.
             std::filesystem::rename(path, dir.file("away"));
             std::filesystem::rename(dir.file("away"), path);
         }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
        // The file still holds what the previous round's change left. Starting again from the
        // original makes each round's save, and so its undo, the same.
        writeFile(path, original);
        ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
        ASSERT_EQ(readFile(path), saved);
        // Without the wait, the change could carry the same time as the save, and a rewrite with
        // equal bytes would leave nothing to tell it by.
        waitForTheClockToMove();
        change();
        const Bytes changedSince = readFile(path);

        const Outcome outcome = state.undoSave();
        EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
        EXPECT_EQ(outcome.message, refused());
        EXPECT_EQ(readFile(path), changedSince);
        // A refusal drops the undo for good, unlike a failed open, after which it may be tried
        // again.
        EXPECT_FALSE(state.canUndoSave());
    }
}

// Korvalla 4T's save lengthens an empty file; Korvalla 1 then saves a byte inside the part it added.
TEST(UndoOfAGrowingSave, IsRefusedAfterAnotherSaveInsideThePartItAdded)
{
    TempDir dir;
    const std::string path = dir.file("shared.ss0");
    writeFile(path, {});
    // Two editors on one file, each with its own record of its last save.
    EditorState nes4(gameEditor("Nes4")), nes1(gameEditor("Nes1"));
    ASSERT_EQ(nes4.load(path).kind, Outcome::Kind::Done);
    nes4.toggle(0);  // "All Items", up to 0x209F
    ASSERT_EQ(nes4.save().kind, Outcome::Kind::Done);
    // The last byte written is at 0x209F, so the length is one more.
    ASSERT_EQ(readFile(path).size(), 0x20A0u);
    ASSERT_EQ(nes1.load(path).kind, Outcome::Kind::Done);
    nes1.setFieldText(0, "5");  // lives at 0x203F
    ASSERT_EQ(nes1.save().kind, Outcome::Kind::Done);
    const Bytes bothSaves = readFile(path);

    // Taking back the first save would cut the file to its old length of 0 and lose the byte at
    // 0x203F with it.
    const Outcome outcome = nes4.undoSave();
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed) << "the undo cut away Korvalla 1's save";
    EXPECT_EQ(readFile(path), bothSaves);

    // The refused undo wrote nothing, so the file is still as the second editor saved it and that
    // editor's own undo goes through.
    ASSERT_EQ(nes1.undoSave().kind, Outcome::Kind::Done);
    Bytes firstSaveOnly(0x20A0, 0);
    // Only the last four bytes, 0x209C to 0x209F, are 0xFF. The rest is zero, including 0x203F,
    // which the undo has put back.
    std::fill(firstSaveOnly.begin() + 0x209C, firstSaveOnly.end(), 0xFF);
    EXPECT_EQ(readFile(path), firstSaveOnly);
}

// Two runs of one save write the same bytes with different values; the undo puts back what each
// byte held before the first of them.
TEST(UndoOfOverlappingRuns, PutsBackTheValueFromBeforeTheFirstWrite)
{
    const EditorDefinition overlapping{
        .id = "Test",
        .caption = "Test Editor",
        .cheats = {{"First", {{fill(0x10, 4, 0x11)}}},
                   {"Second", {{fill(0x12, 4, 0x22)}}}},
    };
    TempDir dir;
    const std::string path = dir.file("state.sav");
    writeFile(path, patternBytes(0x14));  // the second run also lengthens the file
    EditorState state(overlapping);
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    state.toggle(0);
    state.toggle(1);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    Bytes saved = patternBytes(0x10);
    saved.insert(saved.end(), {0x11, 0x11, 0x22, 0x22, 0x22, 0x22});
    ASSERT_EQ(readFile(path), saved);
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Done);
    EXPECT_EQ(readFile(path), patternBytes(0x14));
}

// A group far longer than the tables' (written, and put back in one undo) takes the heap where the
// few dozen bytes of a group do not.
TEST(UndoOfALongRun, PutsBackEveryByte)
{
    const EditorDefinition longRun{
        .id = "Test",
        .caption = "Test Editor",
        .cheats = {{"Long", {{fill(0x100, 0x300, 0x5A)}}}},
    };
    TempDir dir;
    const std::string path = dir.file("state.sav");
    writeFile(path, patternBytes(0x500));
    EditorState state(longRun);
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    state.toggle(0);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    Bytes saved = patternBytes(0x500);
    std::fill(saved.begin() + 0x100, saved.begin() + 0x400, 0x5A);
    ASSERT_EQ(readFile(path), saved);
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Done);
    EXPECT_EQ(readFile(path), patternBytes(0x500));
}

TEST_F(UndoTest, IsForgottenByANewLoadAlsoACancelledOne)
{
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    EXPECT_FALSE(state.canUndoSave());
    // A new save makes an undo available again, so that the empty path below has one to drop.
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    ASSERT_TRUE(state.canUndoSave());
    state.load("");
    EXPECT_FALSE(state.canUndoSave());
    EXPECT_EQ(state.undoSave().kind, Outcome::Kind::Skipped);
}

TEST_F(UndoTest, TakesBackOnlyTheLastSave)
{
    // With the cheat off, the second save writes only the field, and its undo must leave the
    // cheat's bytes from the first save alone.
    state.toggle(0);  // disarmed
    state.setFieldText(0, "8");
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Done);

    Bytes afterFirstSave = original;
    for (Offset offset = 0x105F; offset <= 0x106C; ++offset)
        afterFirstSave[offset] = 1;
    // The field goes back to the first save's 9, not to the byte of the original file.
    afterFirstSave[0x104C] = 9;
    EXPECT_EQ(readFile(path), afterFirstSave);
}

// Each save's record takes the place of the one before, also where it reuses its memory.
TEST_F(UndoTest, AfterManySavesTakesBackOnlyTheLast)
{
    Bytes beforeLastSave;
    for (const char* gold : {"1", "2", "3", "4"}) {
        // The cheat starts armed, so it is off for "1" and "3" and on for "2" and "4". The saves
        // thus write fewer and more bytes in turn.
        state.toggle(0);
        state.setFieldText(0, gold);
        // Overwritten in each round, so after the loop it holds the file as it was before "4" was
        // saved.
        beforeLastSave = readFile(path);
        ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    }
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Done);
    EXPECT_EQ(readFile(path), beforeLastSave);
}

TEST_F(UndoTest, AFailedUndoSaysSoAndNamesTheFile)
{
    std::filesystem::remove(path);
    // A folder under the file's name makes the open fail whatever rights the test runs with, which
    // taking away permissions would not do for root.
    std::filesystem::create_directory(path);
    const Outcome outcome = state.undoSave();
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_EQ(outcome.message, "Could not open \"" + path + "\": Is a directory. The save was not undone.");
    EXPECT_TRUE(state.canUndoSave()) << "nothing was written, so the undo may be tried again";
}

TEST_F(UndoTest, AFileThatIsGoneIsNotMadeAgain)
{
    std::filesystem::remove(path);
    const Outcome outcome = state.undoSave();
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_EQ(outcome.message,
              "Could not open \"" + path + "\": No such file or directory. The save was not undone.");
    // The undo has to open the file without creating it; otherwise a failed undo would leave a new
    // file behind.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
