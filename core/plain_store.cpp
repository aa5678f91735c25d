#include "core/plain_store.h"

#include "core/formats/container_state.h"
#include "core/store_messages.h"

#include <algorithm>
#include <new>

namespace korvalla {

std::vector<Byte> PlainStore::read(const std::vector<ByteField>& fields)
{
    try {
        std::vector<Byte> bytes;
        bytes.reserve(fields.size());
        for (const ByteField& field : fields)
            bytes.push_back(opening_->file.readByte(field.offset));
        opening_->file.close();
        opening_.reset();
        return bytes;
    } catch (const SaveStateError& error) {
        throw SourceError(error.what());
    } catch (const std::bad_alloc&) {
        throw SourceError(quoted(path_) + " needs more memory to be read than there is.");
    }
}

// [[gnu::hot]]: the calls of a plain save sit side by side (see save_state_file.cpp).
[[gnu::hot]] Outcome PlainStore::save(const WriteGroups& groups)
{
    // Each group is its own opening of the file; a failed group ends the save, and the groups
    // before it stay written. The last group notes what the file is once the save is through.
    std::size_t groupsWritten = 0;
    ReplacedBytes replaced{.lengthBefore = {}, .bytes = std::move(recordSpace_)};  // by every group, in turn
    std::optional<FileState> state;
    try {
        groups.forEach([&](auto writes, bool last) {
            // A file that went away since the load is not made again, empty.
            SaveStateFile file = SaveStateFile::openExisting(path_);
            if (groupsWritten == 0)
                requirePlainFile(file);
            writes([&](Offset offset, Byte value) { file.writeByte(offset, value); });
            file.close(&replaced, last ? &state : nullptr);
            ++groupsWritten;
        });
    } catch (const SaveStateError& error) {
        std::string message = error.what();
        if (groupsWritten == 0 && error.writingRefused())
            return {Outcome::Kind::Failed, readOnly(path_, message)};
        if (groupsWritten == 0 && !error.fileMayHaveChanged())
            return {Outcome::Kind::Failed, message};
        // Bytes of the failing group may not have reached the disk, or not all of them.
        message += error.fileMayHaveChanged()
                       ? ". The save stopped there; the changes made before it may already be in the file."
                       : ". The save stopped there; the changes made before it are already in the file.";
        keepRecord(std::move(replaced), stateOf(path_));
        return {Outcome::Kind::Failed, message};
    }
    keepRecord(std::move(replaced), state);
    return {Outcome::Kind::Done, {}};
}

// The first group of a plain save finds the file a plain one still: an emulator's state put in its
// place since the load would be damaged by bytes written at the plain offsets. Only a file that
// changed since, or whose times cannot show it, is read for that.
void PlainStore::requirePlainFile(SaveStateFile& file) const
{
    const FileIdentity now = file.requireRegularFile();
    if ((now != known_ || now.coarseTimes()) && isContainer(file.readStart()))
        throw SaveStateError("write to", path_,
                             "another program put an emulator's save state in its place since it was loaded; "
                             "load it again to edit that");
}

void PlainStore::putInOffsetOrder(SaveRecord& record)
{
    // A byte that several groups wrote keeps the old value the first one saw and the value the
    // last one left; the sort keeps the groups' order among equal offsets. Each group's bytes are
    // in order already, and a record is a few dozen of them, so each byte moves back to its place
    // without the temporary buffer of std::stable_sort.
    const auto byOffset = [](const ReplacedByte& a, const ReplacedByte& b) { return a.offset < b.offset; };
    for (auto byte = record.bytes.begin(); byte != record.bytes.end(); ++byte)
        std::rotate(std::upper_bound(record.bytes.begin(), byte, *byte, byOffset), byte, std::next(byte));
    auto kept = record.bytes.begin();
    for (auto byte = record.bytes.begin(); byte != record.bytes.end(); ++kept) {
        *kept = *byte;
        for (++byte; byte != record.bytes.end() && byte->offset == kept->offset; ++byte)
            kept->written = byte->written;
    }
    record.bytes.erase(kept, record.bytes.end());
}

// Without knowing what the file is now, a later change by someone else could not be told from the
// save's own, so such a save is not offered for undo.
[[gnu::hot]] void PlainStore::keepRecord(ReplacedBytes replaced, std::optional<FileState> state)
{
    dropRecord();
    if (state) {
        known_ = state->identity;
        lastSave_ = SaveRecord{std::move(replaced.bytes), replaced.lengthBefore, *state};
    }
}

// The record's memory is kept for a later save's. The last save's record stays for its undo while
// the next save fills another, so from the third save after a load or an undo the two take turns
// and saving asks the heap for nothing (on a RAM disk that is a good part of a save's time).
[[gnu::hot]] void PlainStore::dropRecord()
{
    if (!lastSave_)
        return;
    recordSpace_ = std::move(lastSave_->bytes);
    recordSpace_.clear();
    lastSave_.reset();
}

std::optional<FileState> PlainStore::stateOf(const std::string& path)
{
    try {
        // Read-only, so that a disk that went read-only keeps the undo of what reached it.
        SaveStateFile file = SaveStateFile::openToRead(path);
        const std::optional<FileState> state = file.state();
        file.close();
        return state;
    } catch (const SaveStateError&) {
        return std::nullopt;
    }
}

Outcome PlainStore::undo()
{
    if (!lastSave_)
        return {Outcome::Kind::Skipped, {}};
    putInOffsetOrder(*lastSave_);
    const SaveRecord& record = *lastSave_;

    // A file that changed since can never take the undo, so it is no longer offered.
    const auto refuse = [&] {
        Outcome refused{Outcome::Kind::Failed, changedSince(path_)};
        dropRecord();
        return refused;
    };
    bool checked = false;
    try {
        // A file that is gone is not made again, empty, only to refuse the undo.
        SaveStateFile file = SaveStateFile::openExisting(path_);
        if (file.state() != record.state)
            return refuse();
        // One read for each region of the save's bytes, however many blocks it spans; bytes less
        // than a block apart share a region.
        const auto end = record.bytes.end();
        for (auto region = record.bytes.begin(); region != end;) {
            auto next = std::next(region);
            while (next != end && next->offset - std::prev(next)->offset < SaveStateFile::blockSize)
                ++next;
            file.readAhead(region->offset, std::prev(next)->offset);
            for (; region != next; ++region)
                if (file.readByte(region->offset) != region->written)
                    return refuse();
        }
        checked = true;
        for (const ReplacedByte& byte : record.bytes)
            if (byte.before)
                file.writeByte(byte.offset, *byte.before);
        if (record.oldLength && *record.oldLength < record.state.identity.length)
            file.cutTo(*record.oldLength);
        file.close();
    } catch (const SaveStateError& error) {
        const std::string message = error.what();
        if (!error.fileMayHaveChanged()) {
            // A write the disk refused may still have moved the file's times (a full btrfs);
            // the retry checks against the file as this attempt found it.
            if (checked)
                notePartialUndo();
            return {Outcome::Kind::Failed, message + ". The save was not undone."};
        }
        if (!notePartialUndo()) {
            dropRecord();
            return {Outcome::Kind::Failed, message + ". Part of the save may already be undone."};
        }
        return {Outcome::Kind::Failed, message + ". Part of the save may already be undone; "
                                                 "Undo Save puts back the rest when tried again."};
    }
    dropRecord();
    return {Outcome::Kind::Done, {}};
}

// After an undo that failed part-way, reads which bytes it put back and what the file is now, so
// that the next undo checks against that and finishes the rest.
bool PlainStore::notePartialUndo()
{
    SaveRecord& record = *lastSave_;
    try {
        SaveStateFile file = SaveStateFile::openToRead(path_);
        const std::optional<FileState> state = file.state();
        if (!state)
            return false;
        const Offset length = state->identity.length;
        // Bytes cut off already are done; a length that was not cut back fails the next check.
        if (record.oldLength && length <= *record.oldLength)
            std::erase_if(record.bytes, [&](const ReplacedByte& byte) { return byte.offset >= length; });
        for (ReplacedByte& byte : record.bytes)
            if (byte.offset < length && byte.before && file.readByte(byte.offset) == *byte.before)
                byte.written = *byte.before;
        file.close();
        record.state = *state;
        return true;
    } catch (const SaveStateError&) {
        return false;
    }
}

}  // namespace korvalla
