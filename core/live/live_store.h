#pragma once

#include "core/live/running_game.h"
#include "core/state_store.h"

#include <chrono>
#include <map>
#include <memory>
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

    // What the running game holds now.
    std::vector<Byte> read(const std::vector<ByteField>& fields) override;
    bool canReadAgain() const override { return true; }
    SourceDescription description() const override { return {game_.description(), {}, true}; }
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

// Connects to the game that the emulator at `address` runs (see RunningGame::find), for the editor
// of `definition`: the store that edits it. Throws SourceError.
std::unique_ptr<StateStore> connectToGame(const std::string& address, const EditorDefinition& definition,
                                          std::chrono::milliseconds wait = replyWait);

}  // namespace korvalla
