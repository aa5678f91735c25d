#include "core/editor_state.h"
#include "games/game_editors.h"
#include "tests/file_faults.h"
#include "tests/fixture_states.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace korvalla {
namespace {

using namespace testing;

struct RewriteFault {
    const char* name;
    FileCall call;
    int nth;
    bool newStateInPlace;  // the fault came after the new file took the old one's place
};

void PrintTo(const RewriteFault& fault, std::ostream* out) { *out << fault.name; }

// Every call of the rewrite of a container, failing in turn: the path names the old state or the
// new one, complete, and nothing is left beside it.
constexpr RewriteFault rewriteFaults[] = {
    {"ReadingTheOldState", FileCall::Read, 1, false},
    {"CreatingTheNewFile", FileCall::CreateBeside, 1, false},
    {"WritingTheNewFile", FileCall::Write, 1, false},
    {"FlushingTheNewFile", FileCall::Flush, 1, false},
    {"LookingAtTheNewFile", FileCall::Identity, 2, false},
    {"ClosingTheNewFile", FileCall::Close, 2, false},
    {"PuttingItInPlace", FileCall::Replace, 1, false},
    {"FlushingTheFolder", FileCall::FlushFolder, 1, true},
};

class ContainerRewriteFaults : public ::testing::TestWithParam<RewriteFault> {
protected:
    void SetUp() override
    {
        writeFile(path, old);
        ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
        state.toggle(0);  // "All Weapons"
        state.setFieldText(0, "9");
        takeCalls();
    }

    std::vector<std::string> folder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(platformPath(path).parent_path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    TempDir dir;
    const std::string path = dir.file("game.state");
    const Bytes old = fixtureBytes("retroarch-bsnes-mercury.state");
    EditorState state{gameEditor("Snes2")};
};

TEST_P(ContainerRewriteFaults, LeaveTheOldStateOrTheNewOneWhole)
{
    const RewriteFault& fault = GetParam();
    failCall(fault.call, fault.nth, EIO);
    const Outcome saved = state.save();
    takeCalls();
    EXPECT_EQ(saved.kind, Outcome::Kind::Failed);
    EXPECT_EQ(saved.message.rfind("Could not", 0), 0u) << saved.message;
    EXPECT_EQ(folder(), std::vector<std::string>{"game.state"});
    if (fault.newStateInPlace) {
        EXPECT_NE(readFile(path), old);
        EXPECT_NE(saved.message.find("may not be on the disk yet"), std::string::npos) << saved.message;
    } else {
        EXPECT_EQ(readFile(path), old);
        EXPECT_NE(saved.message.find("Nothing was written."), std::string::npos) << saved.message;
    }
}

TEST_P(ContainerRewriteFaults, LeaveTheUndoRetryableWhenItWroteNothing)
{
    const RewriteFault& fault = GetParam();
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    const Bytes saved = readFile(path);
    takeCalls();
    failCall(fault.call, fault.nth, EIO);
    const Outcome undone = state.undoSave();
    takeCalls();
    EXPECT_EQ(undone.kind, Outcome::Kind::Failed);
    EXPECT_EQ(folder(), std::vector<std::string>{"game.state"});
    if (fault.newStateInPlace) {
        EXPECT_EQ(readFile(path), old);
        EXPECT_FALSE(state.canUndoSave());
        return;
    }
    EXPECT_EQ(readFile(path), saved);
    EXPECT_NE(undone.message.find("The save was not undone."), std::string::npos) << undone.message;
    ASSERT_TRUE(state.canUndoSave());
    ASSERT_EQ(state.undoSave().kind, Outcome::Kind::Done);
    EXPECT_EQ(readFile(path), old);
}

INSTANTIATE_TEST_SUITE_P(EveryCall, ContainerRewriteFaults, ::testing::ValuesIn(rewriteFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContainerRewrite, KeepsTheOldFilesPermissions)
{
    if (!namesAreBytes())
        GTEST_SKIP() << "permission bits are Linux's";
    TempDir dir;
    const std::string path = dir.file("game.fc0");
    writeFile(path, fixtureBytes("fceux.fc0"));
    std::filesystem::permissions(platformPath(path), std::filesystem::perms(0640));
    EditorState state(gameEditor("Nes1"));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    EXPECT_EQ(std::filesystem::status(platformPath(path)).permissions(), std::filesystem::perms(0640));
}

}  // namespace
}  // namespace korvalla
