#include "core/file_store.h"

#include "core/container_store.h"
#include "core/formats/container_state.h"
#include "core/plain_store.h"
#include "core/store_messages.h"

#include <new>

namespace korvalla {

namespace {

// A file that may only be read (no write permission, the read-only attribute, a read-only disk)
// still loads, so that its values can be looked at; its saves then say why they write nothing.
SaveStateFile openToLoad(const std::string& name, MissingFile missing)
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

}  // namespace

LoadOpening::LoadOpening(const std::string& name, MissingFile missing) : path(name), file(openToLoad(path, missing)) {}

std::unique_ptr<StateStore> openFileStore(const EditorDefinition& definition, const std::string& path,
                                          MissingFile missing)
{
    try {
        auto opening = std::make_unique<LoadOpening>(path, missing);
        SaveStateFile& file = opening->file;
        const FileIdentity identity = file.requireRegularFile();
        if (!isContainer(file.readStart()))
            return std::make_unique<PlainStore>(std::move(opening), identity);
        if (identity.length > largestContainerFile)
            throw SourceError(tooLongForAState(path, identity.length));
        std::vector<Byte> bytes = file.readAll();
        file.close();
        return std::make_unique<ContainerStore>(definition, path, std::move(bytes));
    } catch (const SaveStateError& error) {
        throw SourceError(error.what());
    } catch (const FormatError& error) {
        throw SourceError(quoted(path) + " " + error.what() + ".");
    } catch (const std::bad_alloc&) {
        throw SourceError(quoted(path) + " needs more memory to be read than there is.");
    }
}

}  // namespace korvalla
