#pragma once

#include "core/file_store.h"
#include "core/save_state_file.h"
#include "core/state_store.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvalla {

// A plain array of bytes, written in place: each group in its own opening of the file, a failed
// group ending the save with the groups before it written. Its undo puts back the bytes the last
// save replaced and the file's old length, unless the file changed since; an undo that fails
// part-way stays on offer and puts back the rest when tried again.
class PlainStore final : public StateStore {
public:
    // The file that `opening` opened for a load, as the load found it; read() reads the fields
    // through that opening and closes it.
    PlainStore(std::unique_ptr<LoadOpening> opening, const FileIdentity& loaded)
        : path_(opening->path), known_(loaded), opening_(std::move(opening))
    {
    }

    std::vector<Byte> read(const std::vector<ByteField>& fields) override;
    bool canReadAgain() const override { return false; }
    SourceDescription description() const override { return {path_, {}, false}; }
    Outcome save(const WriteGroups& groups) override;
    bool canUndo() const override { return lastSave_.has_value(); }
    Outcome undo() override;

private:
    // What the last save left in the file, and how to take it back.
    struct SaveRecord {
        // Every byte the save wrote: as the save left it, and what it held before the save where it
        // lay inside the old end. In the order the groups wrote them, until the undo puts them in
        // ascending order of offset, one entry for each byte (the save itself does not wait for it).
        std::vector<ReplacedByte> bytes;
        std::optional<Offset> oldLength;  // where the save lengthened the file, its old length
        FileState state;                  // the file as the save left it
    };

    // The first group's check: an emulator's state put in the file's place since is not written into.
    void requirePlainFile(SaveStateFile& file) const;
    // Puts the record's bytes in ascending order of offset, one entry a byte.
    static void putInOffsetOrder(SaveRecord& record);
    static std::optional<FileState> stateOf(const std::string& path);
    // Offers the save that `replaced` records for undo, in place of the one before.
    void keepRecord(ReplacedBytes replaced, std::optional<FileState> state);
    // Ends the offer of the last save's undo.
    void dropRecord();
    bool notePartialUndo();

    std::string path_;
    FileIdentity known_;  // the file as the load or the last save left it
    std::unique_ptr<LoadOpening> opening_;  // until the load has read the fields
    std::optional<SaveRecord> lastSave_;
    std::vector<ReplacedByte> recordSpace_;  // empty; the memory of a record dropped before
};

}  // namespace korvalla
