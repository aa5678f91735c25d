#pragma once

#include "core/editor_definition.h"
#include "core/file_store.h"
#include "core/state_store.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvalla {

// The words of the boxes that tell of a save and of its undo, above EditorState::savedText().
inline constexpr std::string_view savedHeading = "Saved!";
inline constexpr std::string_view undoneHeading = "The last save was undone.";

// The live state of one editor window. The field texts are what the window's boxes show, and they
// are the only record of the values; a save reads each into its byte.
class EditorState {
public:
    explicit EditorState(const EditorDefinition& definition);

    const EditorDefinition& definition() const { return *definition_; }
    // The file the window edits; empty for a running game and where there is no source.
    std::string currentPath() const;
    const std::string& fieldText(std::size_t field) const { return fieldTexts_.at(field); }
    void setFieldText(std::size_t field, std::string text) { fieldTexts_.at(field) = std::move(text); }
    bool armed(std::size_t cheat) const { return armed_.at(cheat); }
    // What the cheat's button shows: "OK!" while it is armed, else the cheat's name.
    std::string_view cheatCaption(std::size_t cheat) const;
    const std::string& chosenText() const { return chosenText_; }
    // The emulator's format of the loaded file, or empty for a plain array of bytes.
    std::string format() const;

    // Makes the file `name` the window's source and reads every field from it; an empty name is a
    // cancelled Load, which only forgets the source, so that Save! does nothing until the next
    // load. On failure the source is forgotten too, so a later save cannot write into another file.
    Outcome load(const std::string& name, MissingFile missing = MissingFile::Create);
    // Makes `store` the window's source in place of the one before (a running game, say), and
    // reads every field from it; where they cannot be read, the source before stays.
    Outcome useStore(std::unique_ptr<StateStore> store);
    // Whether Read again is offered: the source changes by itself, as a running game does.
    bool canReadAgain() const { return store_ && store_->canReadAgain(); }
    // Reads every field from the source once more; on failure the field texts stay as they were.
    Outcome readAgain();
    // The window's title: the game's caption, and the running game it edits, if it edits one
    // ("Super Korvalla 2 - RetroArch 1.14.0, super_nes, snes_probe").
    std::string title() const;
    // What a save or its undo wrote into, below savedHeading or undoneHeading: the file, as
    // `shownPath` shows currentPath(), and an emulator's format beside it ("PATH\n(FCEUX save
    // state)"), or the running game ("GAME\n(the running game)").
    std::string savedText(const std::string& shownPath) const;
    // Arms an unarmed cheat, disarms an armed one.
    void toggle(std::size_t cheat);
    void choose(std::string text);
    // Writes the armed cheats, then the choice, then the fields, each group in its own opening.
    // Every field text is checked first: a bad one fails the save before anything is written.
    // A save that wrote anything keeps what its writes replaced, in memory, for undoSave().
    Outcome save();

    // Whether there is a last save to undo: one that wrote at least one group, since the last load.
    bool canUndoSave() const { return store_ && store_->canUndo(); }
    // Puts back what the last save wrote, unless the file changed since in any way the save did not
    // make (another write, another length, another file at the path): then nothing is written. The
    // field texts and the armed cheats stay as they are.
    Outcome undoSave();

private:
    SourceDescription description() const;
    // Reads every field from `store` into the field texts.
    Outcome readFields(StateStore& store);

    const EditorDefinition* definition_;
    std::vector<std::string> fieldTexts_;
    std::vector<bool> armed_;
    std::string chosenText_;
    // The fields' bytes as the last save read them from their texts; kept, so that a save asks the
    // heap for nothing.
    std::vector<Byte> savedBytes_;
    // What the window's values come from and go to: a file or a running game; none before the
    // first load, after a cancelled or failed one.
    std::unique_ptr<StateStore> store_;
};

}  // namespace korvalla
