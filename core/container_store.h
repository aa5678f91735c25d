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
    // The container in `file`, decoded for the game; throws FormatError where it is none of its
    // console's.
    static ContainerState decodeFor(const EditorDefinition& definition, std::vector<Byte> file);
    // The field texts that the decoded state holds.
    static std::vector<std::string> fieldTexts(const EditorDefinition& definition, ContainerState& state);

    ContainerStore(const EditorDefinition& definition, std::string path, std::vector<Byte> file, ContainerState state);

    const std::string& format() const override { return format_; }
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
