#pragma once

#include "core/editor_definition.h"
#include "core/write_groups.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace korvalla {

// What came of an action on a source: a load, a save, its undo, a read. `Skipped` is an action
// with nothing to act on (a save without a source, a read again of a file, a load of an empty
// name); `Failed` carries a message for the user.
struct Outcome {
    enum class Kind { Skipped, Done, Failed };

    Kind kind;
    std::string message;
};

// A source that could not be opened or read; the message is whole, ready for the player.
class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a store reads and writes, for the windows to name.
struct SourceDescription {
    // The file's name, or the running game as its emulator names it.
    std::string name;
    // An emulator's state: its format; empty for a plain array of bytes and for a running game.
    std::string format;
    bool runningGame = false;
};

// What an editor's values come from and go to: a plain array of bytes written in place, group by
// group, an emulator's container rewritten whole, or a running game's work RAM. Each keeps the
// record of its last save.
class StateStore {
public:
    virtual ~StateStore() = default;

    // The byte of each field, in order: for the load, and again where canReadAgain() says so.
    // Throws SourceError.
    virtual std::vector<Byte> read(const std::vector<ByteField>& fields) = 0;
    // Whether the source changes by itself, so that reading it again shows something new: a
    // running game goes on, while a file is read once, by its load.
    virtual bool canReadAgain() const = 0;
    virtual SourceDescription description() const = 0;
    // Writes the groups.
    virtual Outcome save(const WriteGroups& groups) = 0;
    virtual bool canUndo() const = 0;
    virtual Outcome undo() = 0;
};

}  // namespace korvalla
