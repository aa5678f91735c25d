// How often a plain save asks the heap for memory, counted by this program's own operator new: a
// test program of its own, so that nothing else that runs in it (a stand-in's record of the file
// calls) is counted. Linux's file calls only: Windows' widen the name at each opening, and the
// browser's keep each opening in a map.
#include "core/editor_state.h"
#include "games/game_editors.h"
#include "tests/edit_everything.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

std::size_t allocations = 0;

}  // namespace

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace korvalla {
namespace {

using testing::TempDir;

// The heap allocations that `job` makes.
template <typename Job>
std::size_t allocationsOf(Job job)
{
    const std::size_t before = allocations;
    job();
    return allocations - before;
}

// The record of a save stays for its undo while the next save fills one of its own: once two
// records' memory is in hand (from the third save after a load on), they take turns, and a save of
// every cheat, the list's choice and every field asks the heap for nothing.
TEST(PlainSaveAllocations, FromTheThirdSaveOnASaveAsksTheHeapForNothing)
{
    TempDir dir;
    const std::string path = dir.file("state.sav");
    testing::writeFile(path, testing::patternBytes(0x21000));
    for (const EditorDefinition& game : gameEditors()) {
        SCOPED_TRACE(game.id);
        EditorState state(game);
        ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done);
        testing::armEverything(state);
        ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
        ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
        for (int save = 3; save <= 5; ++save) {
            Outcome saved;
            EXPECT_EQ(allocationsOf([&] { saved = state.save(); }), 0u) << "save " << save;
            ASSERT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
            ASSERT_TRUE(state.canUndoSave());
        }
    }
}

}  // namespace
}  // namespace korvalla
