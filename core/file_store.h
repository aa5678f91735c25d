#pragma once

#include "core/editor_definition.h"
#include "core/save_state_file.h"
#include "core/state_store.h"

#include <memory>
#include <string>

namespace korvalla {

// What a load does with a name that no file has.
enum class MissingFile { Create, Refuse };

// A file opened for a load, and its name, which the opening refers to for its messages.
struct LoadOpening {
    LoadOpening(const std::string& name, MissingFile missing);

    std::string path;
    SaveStateFile file;
};

// The store that the file at `path` is edited through, chosen by the file's first bytes: an
// emulator's state, decoded for the game, or a plain array of bytes. Its read() then gives the
// fields as the file holds them. Throws SourceError.
std::unique_ptr<StateStore> openFileStore(const EditorDefinition& definition, const std::string& path,
                                          MissingFile missing);

}  // namespace korvalla
