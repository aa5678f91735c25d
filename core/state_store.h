#pragma once

#include "core/write_groups.h"

#include <string>

namespace korvalla {

// What came of a load or a save. `Skipped` is a save without a current path, or a load of an empty
// name; `Failed` carries a message for the user.
struct Outcome {
    enum class Kind { Skipped, Done, Failed };

    Kind kind;
    std::string message;
};

// The format of a plain array of bytes, which no emulator wrote.
inline const std::string plainFormat;

// What a loaded file is saved and undone through: a plain array of bytes written in place, group by
// group, or an emulator's container rewritten whole. Each keeps the record of its last save.
class StateStore {
public:
    virtual ~StateStore() = default;

    // The emulator's format, or empty for a plain array of bytes.
    virtual const std::string& format() const = 0;
    // Writes the groups; their field texts are checked already.
    virtual Outcome save(const WriteGroups& groups) = 0;
    virtual bool canUndo() const = 0;
    virtual Outcome undo() = 0;
};

}  // namespace korvalla
