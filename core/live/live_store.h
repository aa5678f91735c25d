#pragma once

#include "core/live/running_game.h"
#include "core/state_store.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvalla {

// A running game's work RAM, saved into and undone as a file is. A save writes the bytes its groups
// leave, each contiguous run in one request, and reads them back: what the game does not hold
// afterwards is reported, never called saved.
class LiveStore final : public StateStore {
public:
    explicit LiveStore(RunningGame game);

    // The field texts that the running game holds now. Throws LiveError.
    static std::vector<std::string> fieldTexts(const EditorDefinition& definition, const RunningGame& game);

    const std::string& format() const override { return game_.description(); }
    Outcome save(const WriteGroups& groups) override;
    bool canUndo() const override { return lastSave_.has_value(); }
    Outcome undo() override;

private:
    // What a save found at each byte it wrote, and what the game held there after it.
    struct SaveRecord {
        std::map<std::size_t, Byte> before;
        std::map<std::size_t, Byte> after;
    };

    Outcome write(const std::map<std::size_t, Byte>& bytes, const std::string& nothingWritten, bool undoing);

    RunningGame game_;
    std::optional<SaveRecord> lastSave_;
};

}  // namespace korvalla
