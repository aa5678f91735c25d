#pragma once

#include "core/formats/container_state.h"
#include "core/save_state_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalla {

// The caption a cheat button shows while its cheat is armed.
inline constexpr std::string_view ArmedMarker = "OK!";

struct FillRun {
    enum class Rule { Constant, Ascending };

    Offset first;
    std::size_t count;
    Rule rule;
    Byte value;  // the value of every byte of a constant run

    // The byte at position k of the run.
    Byte valueAt(std::size_t k) const { return rule == Rule::Ascending ? Byte(k + 1) : value; }
};

// `count` bytes from `first`, each set to `value`.
constexpr FillRun fill(Offset first, std::size_t count, Byte value)
{
    return {first, count, FillRun::Rule::Constant, value};
}

// `count` bytes from `first`, set to 1, 2, ..., count.
constexpr FillRun ascending(Offset first, std::size_t count)
{
    return {first, count, FillRun::Rule::Ascending, 0};
}

struct ByteField {
    std::string label;
    std::string control;
    Offset offset;
};

// A cheat writes each of its groups in its own opening of the file.
struct CheatToggle {
    using WriteGroup = std::vector<FillRun>;

    std::string name;
    std::string control;
    std::vector<WriteGroup> groups;
};

struct ChoiceField {
    struct Entry {
        std::string text;
        Byte value;
    };

    std::string control;
    Offset offset;
    std::vector<Entry> entries;
};

struct EditorDefinition {
    std::string id;
    std::string caption;
    std::vector<ByteField> fields{};   // the order of a load's reads and a save's writes
    std::vector<CheatToggle> cheats{}; // the order in which a save applies the armed ones
    std::optional<ChoiceField> choice{};
    std::optional<std::string> helpText{};
    // The console whose save states the game's offsets describe; without one, only plain files
    // are edited.
    const Console* console = nullptr;
};

// What a load does with a name that no file has.
enum class MissingFile { Create, Refuse };

// What came of a load or a save. `Skipped` is a save without a current path, or a load of an empty
// name; `Failed` carries a message for the user.
struct Outcome {
    enum class Kind { Skipped, Done, Failed };

    Kind kind;
    std::string message;
};

// The live state of one editor window. The field texts and cheat captions are what the window
// shows, and they are the only record of the values and of which cheats are armed.
class EditorState {
public:
    explicit EditorState(const EditorDefinition& definition);

    const EditorDefinition& definition() const { return *definition_; }
    const std::string& currentPath() const { return currentPath_; }
    const std::string& fieldText(std::size_t field) const { return fieldTexts_.at(field); }
    void setFieldText(std::size_t field, std::string text) { fieldTexts_.at(field) = std::move(text); }
    const std::string& cheatCaption(std::size_t cheat) const { return cheatCaptions_.at(cheat); }
    const std::string& chosenText() const { return chosenText_; }
    // The emulator's format of the loaded file, or empty for a plain array of bytes.
    const std::string& format() const { return format_; }

    // Remembers `name` and reads every field from it; an empty name only clears the current path.
    // On failure the current path is cleared too, so a later save cannot write into another file.
    Outcome load(const std::string& name, MissingFile missing = MissingFile::Create);
    // Arms an unarmed cheat, disarms an armed one.
    void toggle(std::size_t cheat);
    void choose(std::string text);
    // Writes the armed cheats, then the choice, then the fields, each group in its own opening.
    // Every field text is checked first: a bad one fails the save before anything is written.
    // A save that wrote anything keeps what its writes replaced, in memory, for undoSave().
    Outcome save();

    // Whether there is a last save to undo: one that wrote at least one group, since the last load.
    bool canUndoSave() const { return lastSave_.has_value() || lastRewrite_.has_value(); }
    // Puts back every byte the last save wrote and its file's old length, in one opening of the
    // file, unless the file changed since in any way the save did not make (another write,
    // another length, another file at the path): then nothing is written. An undo that fails
    // part-way stays on offer and puts back the rest when tried again. The field texts and cheat
    // captions stay as they are.
    Outcome undoSave();

private:
    // What the last save left in the file, and how to take it back. Its file is the current one,
    // since a load drops the record.
    struct SaveRecord {
        // Every byte the save wrote: as the save left it, and what it held before the save where it
        // lay inside the old end. In the order the groups wrote them, until the undo puts them in
        // ascending order of offset, one entry for each byte (the save itself does not wait for it).
        std::vector<ReplacedByte> bytes;
        std::optional<Offset> oldLength; // where the save lengthened the file, its old length
        std::optional<FileState> state;  // the file as the save left it
    };

    // What the last save into the current container left, and the file it replaced.
    struct RewriteRecord {
        std::vector<Byte> before;
        std::vector<Byte> after;
        FileIdentity identity;
    };

    // A container as the last load or save left it: the file's bytes, and what they decode to.
    struct KnownContainer {
        std::vector<Byte> file;
        ContainerState state;
    };

    // Calls onGroup(writes, last) for each write group of a save, in order: each group of each
    // armed cheat, the chosen entry, then the fields (last, their texts checked before); writes(put)
    // calls put(offset, value) for each of the group's bytes in the order they are written.
    template <typename OnGroup>
    void forEachWriteGroup(OnGroup onGroup) const;
    static SaveStateFile openToLoad(const std::string& name, MissingFile missing);
    // The container in `file`, checked against the game's console.
    ContainerState decodeForGame(std::vector<Byte> file) const;
    Outcome loadContainer(std::vector<Byte> file, const std::string& name);
    void requirePlainFile(SaveStateFile& file) const;
    Outcome saveContainer();
    Outcome undoRewrite();
    // Puts the record's bytes in ascending order of offset, one entry a byte; a record in that order
    // already stays as it is.
    static void putInOffsetOrder(SaveRecord& record);
    static std::optional<FileState> stateOf(const std::string& path);
    // Offers the save that `replaced` records for undo, in place of the one before.
    void keepRecord(ReplacedBytes replaced, std::optional<FileState> state);
    // Ends the offer of the last save's undo.
    void dropRecord();
    bool notePartialUndo();

    const EditorDefinition* definition_;
    std::string currentPath_;
    std::vector<std::string> fieldTexts_;
    std::vector<std::string> cheatCaptions_;
    std::string chosenText_;
    std::string format_;
    // The plain file as the load or the last save left it.
    FileIdentity plainIdentity_;
    // Spares a save the decoding of a file whose bytes are still those the editor knows.
    std::optional<KnownContainer> known_;
    std::optional<SaveRecord> lastSave_;
    std::vector<ReplacedByte> recordSpace_;  // empty; the memory of a record dropped before
    std::optional<RewriteRecord> lastRewrite_;
};

}  // namespace korvalla
