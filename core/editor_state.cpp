#include "core/editor_state.h"

#include "core/container_store.h"
#include "core/field_text.h"
#include "core/plain_store.h"
#include "core/store_messages.h"

#include <new>
#include <utility>

namespace korvalla {

EditorState::EditorState(const EditorDefinition& definition)
    : definition_(&definition),
      fieldTexts_(definition.fields.size()),
      armed_(definition.cheats.size(), false),
      savedBytes_(definition.fields.size())
{
}

std::string_view EditorState::cheatCaption(std::size_t cheat) const
{
    return armed_.at(cheat) ? ArmedMarker : std::string_view(definition_->cheats[cheat].name);
}

const std::string& EditorState::format() const
{
    return store_ ? store_->format() : plainFormat;
}

Outcome EditorState::load(const std::string& name, MissingFile missing)
{
    currentPath_.clear();
    store_.reset();
    if (name.empty())
        return {Outcome::Kind::Skipped, {}};
    try {
        std::vector<std::string> texts;
        SaveStateFile file = openToLoad(name, missing);
        const FileIdentity identity = file.requireRegularFile();
        if (isContainer(file.readStart())) {
            if (identity.length > largestContainerFile)
                return {Outcome::Kind::Failed, tooLongForAState(name, identity.length)};
            std::vector<Byte> bytes = file.readAll();
            file.close();
            return loadContainer(std::move(bytes), name);
        }
        for (const ByteField& field : definition_->fields)
            texts.push_back(byteToText(file.readByte(field.offset)));
        file.close();
        fieldTexts_ = std::move(texts);
        currentPath_ = name;
        store_ = std::make_unique<PlainStore>(name, identity);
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

Outcome EditorState::loadContainer(std::vector<Byte> file, const std::string& name)
{
    try {
        std::vector<Byte> bytes = file;
        ContainerState state = ContainerStore::decodeFor(*definition_, std::move(file));
        fieldTexts_ = ContainerStore::fieldTexts(*definition_, state);
        currentPath_ = name;
        store_ = std::make_unique<ContainerStore>(*definition_, name, std::move(bytes), std::move(state));
        return {Outcome::Kind::Done, {}};
    } catch (const FormatError& error) {
        return {Outcome::Kind::Failed, quoted(name) + " " + error.what() + "."};
    }
}

void EditorState::useStore(std::unique_ptr<StateStore> store, std::vector<std::string> fieldTexts)
{
    currentPath_.clear();
    fieldTexts_ = std::move(fieldTexts);
    store_ = std::move(store);
}

void EditorState::toggle(std::size_t cheat)
{
    armed_.at(cheat) = !armed_.at(cheat);
}

void EditorState::choose(std::string text)
{
    chosenText_ = std::move(text);
}

// [[gnu::hot]]: the calls of a plain save sit side by side (see save_state_file.cpp).
[[gnu::hot]] Outcome EditorState::save()
{
    if (!store_)
        return {Outcome::Kind::Skipped, {}};

    // Every text is read before anything is written, so that a bad one cannot fail the save part-way.
    for (std::size_t i = 0; i < definition_->fields.size(); ++i) {
        try {
            savedBytes_[i] = textToByte(fieldTexts_[i]);
        } catch (const ByteTextError& error) {
            return {Outcome::Kind::Failed,
                    definition_->fields[i].label + ": " + error.what() + ". Nothing was saved."};
        }
    }
    return store_->save(WriteGroups(*definition_, savedBytes_, armed_, chosenText_));
}

Outcome EditorState::undoSave()
{
    if (!canUndoSave())
        return {Outcome::Kind::Skipped, {}};
    return store_->undo();
}

}  // namespace korvalla
