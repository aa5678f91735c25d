#include "core/editor_state.h"

#include "core/file_replacement.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

namespace korvalla {

EditorState::EditorState(const EditorDefinition& definition)
    : definition_(&definition),
      fieldTexts_(definition.fields.size())
{
    for (const CheatToggle& cheat : definition.cheats)
        cheatCaptions_.push_back(cheat.name);
}

namespace {

std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

std::string hex(Offset offset)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(offset));
    return text;
}

// The system's own words stay, after what they mean for the save.
std::string readOnly(const std::string& path, const std::string& refusal)
{
    return quoted(path) + " can only be read, so nothing was written (" + refusal + ").";
}

std::string changedSince(const std::string& path)
{
    return "Could not undo the save into " + quoted(path) +
           ": the file has changed since (the emulator or another window saved into it). Nothing was written.";
}

// The place in a container's work RAM that a table offset names.
std::size_t workRamIndex(const ContainerState& state, const Console& console, Offset offset)
{
    if (offset < console.workRamInPlainState || offset - console.workRamInPlainState >= console.workRamSize)
        throw FormatError("is a save state of " + state.format + ", whose work RAM does not hold the offset " +
                          hex(offset));
    return static_cast<std::size_t>(offset - console.workRamInPlainState);
}

}  // namespace

Outcome EditorState::load(const std::string& name, MissingFile missing)
{
    currentPath_.clear();
    format_.clear();
    known_.reset();
    dropRecord();
    lastRewrite_.reset();
    if (name.empty())
        return {Outcome::Kind::Skipped, {}};
    try {
        std::vector<std::string> texts;
        SaveStateFile file = openToLoad(name, missing);
        const FileIdentity identity = file.requireRegularFile();
        if (isContainer(file.readStart())) {
            if (identity.length > largestContainerFile)
                return {Outcome::Kind::Failed, quoted(name) + " is larger than any emulator's save state (" +
                                                   std::to_string(identity.length) + " bytes)."};
            std::vector<Byte> bytes = file.readAll();
            file.close();
            return loadContainer(std::move(bytes), name);
        }
        for (const ByteField& field : definition_->fields)
            texts.push_back(byteToText(file.readByte(field.offset)));
        file.close();
        fieldTexts_ = std::move(texts);
        currentPath_ = name;
        plainIdentity_ = identity;
        return {Outcome::Kind::Done, {}};
    } catch (const SaveStateError& error) {
        return {Outcome::Kind::Failed, error.what()};
    } catch (const std::bad_alloc&) {
        return {Outcome::Kind::Failed, quoted(name) + " needs more memory to be read than there is."};
    }
}

// A file that may only be read (no write permission, the read-only attribute, a read-only disk)
// still loads, so that its values can be looked at; its saves then say why they write nothing.
SaveStateFile EditorState::openToLoad(const std::string& name, MissingFile missing)
{
    try {
        return missing == MissingFile::Create ? SaveStateFile::open(name) : SaveStateFile::openExisting(name);
    } catch (const SaveStateError& error) {
        if (!error.writingRefused())
            throw;
        try {
            return SaveStateFile::openToRead(name);
        } catch (const SaveStateError&) {
            throw error;
        }
    }
}

ContainerState EditorState::decodeForGame(std::vector<Byte> file) const
{
    ContainerState state = decodeContainer(std::move(file));
    const Console* console = definition_->console;
    if (!console)
        throw FormatError("is a save state of " + state.format + "; " + definition_->caption +
                          " edits plain save states only");
    if (state.console != console)
        throw FormatError("is an " + std::string(state.console->name) + " state (" + state.format + "); " +
                          definition_->caption + " edits " + std::string(console->name) + " states");
    return state;
}

Outcome EditorState::loadContainer(std::vector<Byte> file, const std::string& name)
{
    try {
        std::vector<Byte> bytes = file;
        ContainerState state = decodeForGame(std::move(file));
        std::vector<std::string> texts;
        for (const ByteField& field : definition_->fields)
            texts.push_back(byteToText(state.workRam()[workRamIndex(state, *definition_->console, field.offset)]));
        fieldTexts_ = std::move(texts);
        currentPath_ = name;
        format_ = state.format;
        known_ = KnownContainer{std::move(bytes), std::move(state)};
        return {Outcome::Kind::Done, {}};
    } catch (const FormatError& error) {
        return {Outcome::Kind::Failed, quoted(name) + " " + error.what() + "."};
    }
}

void EditorState::toggle(std::size_t cheat)
{
    std::string& caption = cheatCaptions_.at(cheat);
    const std::string& name = definition_->cheats.at(cheat).name;
    if (caption == name)
        caption = ArmedMarker;
    else if (caption == ArmedMarker)
        caption = name;
}

void EditorState::choose(std::string text)
{
    chosenText_ = std::move(text);
}

template <typename OnGroup>
void EditorState::forEachWriteGroup(OnGroup onGroup) const
{
    for (std::size_t i = 0; i < definition_->cheats.size(); ++i) {
        if (cheatCaptions_[i] != ArmedMarker)
            continue;
        for (const CheatToggle::WriteGroup& group : definition_->cheats[i].groups) {
            onGroup([&](auto put) {
                for (const FillRun& run : group)
                    for (std::size_t k = 0; k < run.count; ++k)
                        put(run.first + k, run.valueAt(k));
            }, false);
        }
    }

    if (const auto& choice = definition_->choice) {
        const auto entry = std::find_if(choice->entries.begin(), choice->entries.end(),
                                        [&](const auto& e) { return e.text == chosenText_; });
        if (entry != choice->entries.end())
            onGroup([&](auto put) { put(choice->offset, entry->value); }, false);
    }

    onGroup([&](auto put) {
        for (std::size_t i = 0; i < definition_->fields.size(); ++i)
            put(definition_->fields[i].offset, textToByte(fieldTexts_[i]));
    }, true);
}

// [[gnu::hot]]: the calls of a plain save sit side by side (see save_state_file.cpp).
[[gnu::hot]] Outcome EditorState::save()
{
    if (currentPath_.empty())
        return {Outcome::Kind::Skipped, {}};

    // The texts are read again where they are written; checking them here keeps a bad one from
    // failing the save part-way.
    for (std::size_t i = 0; i < definition_->fields.size(); ++i) {
        try {
            textToByte(fieldTexts_[i]);
        } catch (const ByteTextError& error) {
            return {Outcome::Kind::Failed,
                    definition_->fields[i].label + ": " + error.what() + ". Nothing was saved."};
        }
    }

    if (!format_.empty())
        return saveContainer();

    // Each group is its own opening of the file; a failed group ends the save, and the groups
    // before it stay written. The last group notes what the file is once the save is through.
    std::size_t groupsWritten = 0;
    ReplacedBytes replaced{.lengthBefore = {}, .bytes = std::move(recordSpace_)};  // by every group, in turn
    std::optional<FileState> state;
    try {
        forEachWriteGroup([&](auto writes, bool last) {
            // A file that went away since the load is not made again, empty.
            SaveStateFile file = SaveStateFile::openExisting(currentPath_);
            if (groupsWritten == 0)
                requirePlainFile(file);
            writes([&](Offset offset, Byte value) { file.writeByte(offset, value); });
            file.close(&replaced, last ? &state : nullptr);
            ++groupsWritten;
        });
    } catch (const SaveStateError& error) {
        std::string message = error.what();
        if (groupsWritten == 0 && error.writingRefused())
            return {Outcome::Kind::Failed, readOnly(currentPath_, message)};
        if (groupsWritten == 0 && !error.fileMayHaveChanged())
            return {Outcome::Kind::Failed, message};
        // Bytes of the failing group may not have reached the disk, or not all of them.
        message += error.fileMayHaveChanged()
                       ? ". The save stopped there; the changes made before it may already be in the file."
                       : ". The save stopped there; the changes made before it are already in the file.";
        keepRecord(std::move(replaced), stateOf(currentPath_));
        return {Outcome::Kind::Failed, message};
    }
    keepRecord(std::move(replaced), state);
    return {Outcome::Kind::Done, {}};
}

// The first group of a plain save finds the file a plain one still: an emulator's state put in its
// place since the load would be damaged by bytes written at the plain offsets. Only a file that
// changed since, or whose times cannot show it, is read for that.
void EditorState::requirePlainFile(SaveStateFile& file) const
{
    const FileIdentity now = file.requireRegularFile();
    if ((now != plainIdentity_ || now.coarseTimes()) && isContainer(file.readStart()))
        throw SaveStateError("write to", currentPath_,
                             "another program put an emulator's save state in its place since it was loaded; "
                             "load it again to edit that");
}

// A container is rewritten whole, in one step, so a save that fails writes nothing at all. The
// groups are applied to its work RAM in the order a plain file gets them, so that overlapping runs
// end alike.
Outcome EditorState::saveContainer()
{
    const std::string nothing = " Nothing was written.";
    try {
        SaveStateFile file = SaveStateFile::openExisting(currentPath_);
        const FileIdentity read = file.requireRegularFile();
        // A new file takes the place of one name; the others would keep the old state.
        if (read.links > 1)
            return {Outcome::Kind::Failed, quoted(currentPath_) + " has " + std::to_string(read.links) +
                                               " names (hard links), and a save puts a new file in the place of "
                                               "one of them, which would leave the others with the old state." +
                                               nothing};
        if (read.length > largestContainerFile)
            return {Outcome::Kind::Failed, quoted(currentPath_) + " is larger than any emulator's save state (" +
                                               std::to_string(read.length) + " bytes)." + nothing};
        std::vector<Byte> before = file.readAll();
        file.close();
        if (!isContainer(before))
            return {Outcome::Kind::Failed, quoted(currentPath_) + " is no longer a save state of " + format_ +
                                               " (another program wrote over it)." + nothing};
        // The edits below change the known content, which then holds only if the save goes through.
        if (!known_ || known_->file != before)
            known_ = KnownContainer{before, decodeForGame(before)};
        KnownContainer known = std::move(*known_);
        known_.reset();
        ContainerState& state = known.state;
        const std::span<Byte> ram = state.workRam();
        const Console& console = *definition_->console;
        forEachWriteGroup([&](auto writes, bool) {
            writes([&](Offset offset, Byte value) { ram[workRamIndex(state, console, offset)] = value; });
        });

        std::vector<Byte> encoded;
        std::span<const Byte> after = state.content;
        if (state.encode) {
            encoded = state.encode(state.content);
            after = encoded;
        }
        FileIdentity identity;
        try {
            identity = replaceFile(currentPath_, after, ReadFile{read, before});
        } catch (const SaveStateError& error) {
            if (!error.fileMayHaveChanged())
                throw;
            lastRewrite_.reset();
            return {Outcome::Kind::Failed, std::string(error.what()) +
                                               ". The new state is in place, but may not be on the disk yet."};
        }
        known.file.assign(after.begin(), after.end());
        lastRewrite_ = RewriteRecord{std::move(before), std::vector<Byte>(after.begin(), after.end()),
                                     identity};
        known_ = std::move(known);
        return {Outcome::Kind::Done, {}};
    } catch (const SaveStateError& error) {
        if (error.writingRefused())
            return {Outcome::Kind::Failed, readOnly(currentPath_, error.what())};
        return {Outcome::Kind::Failed, std::string(error.what()) + "." + nothing};
    } catch (const FormatError& error) {
        return {Outcome::Kind::Failed, quoted(currentPath_) + " " + error.what() + "." + nothing};
    } catch (const std::bad_alloc&) {
        return {Outcome::Kind::Failed, quoted(currentPath_) + " needs more memory to be saved than there is." + nothing};
    }
}

Outcome EditorState::undoRewrite()
{
    const RewriteRecord& record = *lastRewrite_;
    try {
        SaveStateFile file = SaveStateFile::openExisting(currentPath_);
        const std::optional<FileIdentity> identity = file.identity();
        const std::vector<Byte> now = file.readAll();
        file.close();
        if (!identity || !sameFileAsWritten(*identity, record.identity) || now != record.after) {
            Outcome refused{Outcome::Kind::Failed, changedSince(currentPath_)};
            lastRewrite_.reset();
            return refused;
        }
        replaceFile(currentPath_, record.before, ReadFile{*identity, now});
    } catch (const SaveStateError& error) {
        if (!error.fileMayHaveChanged())
            return {Outcome::Kind::Failed, std::string(error.what()) + ". The save was not undone."};
        lastRewrite_.reset();
        return {Outcome::Kind::Failed, std::string(error.what()) +
                                           ". The old state is back in place, but may not be on the disk yet."};
    }
    lastRewrite_.reset();
    return {Outcome::Kind::Done, {}};
}

void EditorState::putInOffsetOrder(SaveRecord& record)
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
[[gnu::hot]] void EditorState::keepRecord(ReplacedBytes replaced, std::optional<FileState> state)
{
    dropRecord();
    if (state) {
        plainIdentity_ = state->identity;
        lastSave_ = SaveRecord{std::move(replaced.bytes), replaced.lengthBefore, state};
    }
}

// The record's memory is kept for the next save's, so that saving again asks the heap for nothing
// (on a RAM disk that is a good part of a save's time).
[[gnu::hot]] void EditorState::dropRecord()
{
    if (!lastSave_)
        return;
    recordSpace_ = std::move(lastSave_->bytes);
    recordSpace_.clear();
    lastSave_.reset();
}

std::optional<FileState> EditorState::stateOf(const std::string& path)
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

Outcome EditorState::undoSave()
{
    if (lastRewrite_)
        return undoRewrite();
    if (!lastSave_)
        return {Outcome::Kind::Skipped, {}};
    putInOffsetOrder(*lastSave_);
    const SaveRecord& record = *lastSave_;

    // A file that changed since can never take the undo, so it is no longer offered.
    const auto refuse = [&] {
        Outcome refused{Outcome::Kind::Failed, changedSince(currentPath_)};
        dropRecord();
        return refused;
    };
    bool checked = false;
    try {
        // A file that is gone is not made again, empty, only to refuse the undo.
        SaveStateFile file = SaveStateFile::openExisting(currentPath_);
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
        if (record.oldLength && *record.oldLength < record.state->identity.length)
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
bool EditorState::notePartialUndo()
{
    SaveRecord& record = *lastSave_;
    try {
        SaveStateFile file = SaveStateFile::openToRead(currentPath_);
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
        record.state = state;
        return true;
    } catch (const SaveStateError&) {
        return false;
    }
}

}  // namespace korvalla
