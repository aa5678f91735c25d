#pragma once

#include "core/editor_definition.h"
#include "core/save_state_file.h"
#include "core/state_store.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvalla {

// What a load does with a name that no file has.
enum class MissingFile { Create, Refuse };

// The live state of one editor window. The field texts are what the window's boxes show, and they
// are the only record of the values; a save reads each into its byte.
class EditorState {
public:
    explicit EditorState(const EditorDefinition& definition);

    const EditorDefinition& definition() const { return *definition_; }
    const std::string& currentPath() const { return currentPath_; }
    const std::string& fieldText(std::size_t field) const { return fieldTexts_.at(field); }
    void setFieldText(std::size_t field, std::string text) { fieldTexts_.at(field) = std::move(text); }
    bool armed(std::size_t cheat) const { return armed_.at(cheat); }
    // What the cheat's button shows: "OK!" while it is armed, else the cheat's name.
    std::string_view cheatCaption(std::size_t cheat) const;
    const std::string& chosenText() const { return chosenText_; }
    // The emulator's format of the loaded file, or empty for a plain array of bytes.
    const std::string& format() const;

    // Remembers `name` and reads every field from it; an empty name only clears the current path.
    // On failure the current path is cleared too, so a later save cannot write into another file.
    Outcome load(const std::string& name, MissingFile missing = MissingFile::Create);
    // Makes `store` the source of the window in place of a loaded file (a running game, say), with
    // the field texts it holds; the current path is cleared.
    void useStore(std::unique_ptr<StateStore> store, std::vector<std::string> fieldTexts);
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
    static SaveStateFile openToLoad(const std::string& name, MissingFile missing);
    Outcome loadContainer(std::vector<Byte> file, const std::string& name);

    const EditorDefinition* definition_;
    std::string currentPath_;
    std::vector<std::string> fieldTexts_;
    std::vector<bool> armed_;
    std::string chosenText_;
    // The fields' bytes as the last save read them from their texts; kept, so that a save asks the
    // heap for nothing.
    std::vector<Byte> savedBytes_;
    // What the loaded file is saved and undone through; none without a current path.
    std::unique_ptr<StateStore> store_;
};

}  // namespace korvalla
