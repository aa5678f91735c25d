#include "core/container_store.h"

#include "core/file_replacement.h"
#include "core/save_state_file.h"
#include "core/store_messages.h"

#include <new>

namespace korvalla {

namespace {

// The place in a container's work RAM that a table offset names.
std::size_t workRamIndex(const ContainerState& state, const Console& console, Offset offset)
{
    // Table offsets are those of a plain save state, so they must be translated before they can
    // index this work RAM.
    const std::optional<std::size_t> index = console.workRamIndex(offset);
    if (!index)
        throw FormatError("is a save state of " + state.format + ", whose work RAM does not hold the offset " +
                          offsetText(offset));
    return *index;
}

// The container in `file`, decoded for the game; throws FormatError where it is none of its
// console's.
ContainerState decodeFor(const EditorDefinition& definition, std::vector<Byte> file)
{
    ContainerState state = decodeContainer(std::move(file));
    const Console* console = definition.console;
    if (!console)
        throw FormatError("is a save state of " + state.format + "; " + definition.caption +
                          " edits plain save states only");
    if (state.console != console)
        throw FormatError("is an " + std::string(state.console->name) + " state (" + state.format + "); " +
                          definition.caption + " edits " + std::string(console->name) + " states");
    return state;
}

}  // namespace

ContainerStore::ContainerStore(const EditorDefinition& definition, std::string path, std::vector<Byte> file)
    : definition_(&definition), path_(std::move(path))
{
    std::vector<Byte> bytes = file;
    ContainerState state = decodeFor(definition, std::move(file));
    format_ = state.format;
    known_ = KnownContainer{std::move(bytes), std::move(state)};
}

// Right after the load, the known content is the file as the load read it.
std::vector<Byte> ContainerStore::read(const std::vector<ByteField>& fields)
{
    try {
        ContainerState& state = known_->state;
        std::vector<Byte> bytes;
        bytes.reserve(fields.size());
        for (const ByteField& field : fields)
            bytes.push_back(state.workRam()[workRamIndex(state, *definition_->console, field.offset)]);
        return bytes;
    } catch (const FormatError& error) {
        throw SourceError(quoted(path_) + " " + error.what() + ".");
    }
}

// A container is rewritten whole, in one step, so a save that fails writes nothing at all. The
// groups are applied to its work RAM in the order a plain file gets them, so that overlapping runs
// end alike.
Outcome ContainerStore::save(const WriteGroups& groups)
{
    const std::string nothing = " Nothing was written.";
    try {
        SaveStateFile file = SaveStateFile::openExisting(path_);
        const FileIdentity read = file.requireRegularFile();
        if (read.links > 1)
            return {Outcome::Kind::Failed, hasOtherNames(path_, read.links, "a save", "old state") + nothing};
        if (read.length > largestContainerFile)
            return {Outcome::Kind::Failed, tooLongForAState(path_, read.length) + nothing};
        std::vector<Byte> before = file.readAll();
        file.close();
        if (!isContainer(before))
            return {Outcome::Kind::Failed, quoted(path_) + " is no longer a save state of " + format_ +
                                               " (another program wrote over it)." + nothing};
        // The edits below change the known content, which then holds only if the save goes through.
        if (!known_ || known_->file != before)
            known_ = KnownContainer{before, decodeFor(*definition_, before)};
        KnownContainer known = std::move(*known_);
        known_.reset();
        ContainerState& state = known.state;
        const std::span<Byte> ram = state.workRam();
        const Console& console = *definition_->console;
        groups.forEach([&](auto writes, bool) {
            writes([&](Offset offset, Byte value) { ram[workRamIndex(state, console, offset)] = value; });
        });

        std::vector<Byte> encoded;
        std::span<const Byte> after = state.content;
        if (!state.layers.empty()) {
            encoded = encodeContainer(state);
            after = encoded;
        }
        FileIdentity identity;
        try {
            identity = replaceFile(path_, after, ReadFile{read, before});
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
            return {Outcome::Kind::Failed, readOnly(path_, error.what())};
        return {Outcome::Kind::Failed, std::string(error.what()) + "." + nothing};
    } catch (const FormatError& error) {
        return {Outcome::Kind::Failed, quoted(path_) + " " + error.what() + "." + nothing};
    } catch (const std::bad_alloc&) {
        return {Outcome::Kind::Failed, quoted(path_) + " needs more memory to be saved than there is." + nothing};
    }
}

Outcome ContainerStore::undo()
{
    const RewriteRecord& record = *lastRewrite_;
    try {
        SaveStateFile file = SaveStateFile::openExisting(path_);
        const std::optional<FileIdentity> identity = file.identity();
        const std::vector<Byte> now = file.readAll();
        file.close();
        if (!identity || !sameFileAsWritten(*identity, record.identity) || now != record.after) {
            Outcome refused{Outcome::Kind::Failed, changedSince(path_)};
            lastRewrite_.reset();
            return refused;
        }
        // As for a save: a name given to the state since would keep the saved state. The undo stays
        // on offer for when the state has one name again.
        if (identity->links > 1)
            return {Outcome::Kind::Failed,
                    hasOtherNames(path_, identity->links, "an undo", "saved state") + " The save was not undone."};
        replaceFile(path_, record.before, ReadFile{*identity, now});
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

}  // namespace korvalla
