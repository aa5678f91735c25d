#pragma once

#include "core/formats/container_state.h"
#include "core/state_store.h"

#include <optional>
#include <string>
#include <vector>

namespace korvalla {

// An emulator's state, rewritten whole in one step, so that a save that fails writes nothing at
// all. Its undo puts the file before the save back, byte for byte, unless the file changed since or
// has more than one name.
class ContainerStore final : public StateStore {
public:
    // The container that a load read whole from `path`, decoded for the game; throws FormatError
    // where it is none of its console's.
    ContainerStore(const EditorDefinition& definition, std::string path, std::vector<Byte> file);

    std::vector<Byte> read(const std::vector<ByteField>& fields) override;
    bool canReadAgain() const override { return false; }
    SourceDescription description() const override { return {path_, format_, false}; }
    Outcome save(const WriteGroups& groups) override;
    bool canUndo() const override { return lastRewrite_.has_value(); }
    Outcome undo() override;

private:
    // What the last save left, and the file it replaced.
    struct RewriteRecord {
        std::vector<Byte> before;
        std::vector<Byte> after;
        FileIdentity identity;
    };

    // The container as the last load or save left it: the file's bytes, and what they decode to.
    struct KnownContainer {
        std::vector<Byte> file;
        ContainerState state;
    };

    const EditorDefinition* definition_;
    std::string path_;
    std::string format_;
    // Spares a save the decoding of a file whose bytes are still those the editor knows.
    std::optional<KnownContainer> known_;
    std::optional<RewriteRecord> lastRewrite_;
};

}  // namespace korvalla
