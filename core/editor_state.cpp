#include "core/editor_state.h"

#include "core/field_text.h"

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

SourceDescription EditorState::description() const
{
    return store_ ? store_->description() : SourceDescription{};
}

std::string EditorState::currentPath() const
{
    SourceDescription source = description();
    return source.runningGame ? std::string() : std::move(source.name);
}

std::string EditorState::format() const
{
    return description().format;
}

Outcome EditorState::load(const std::string& name, MissingFile missing)
{
    store_.reset();
    if (name.empty())
        return {Outcome::Kind::Skipped, {}};
    try {
        return useStore(openFileStore(*definition_, name, missing));
    } catch (const SourceError& error) {
        return {Outcome::Kind::Failed, error.what()};
    }
}

Outcome EditorState::useStore(std::unique_ptr<StateStore> store)
{
    const Outcome read = readFields(*store);
    if (read.kind == Outcome::Kind::Done)
        store_ = std::move(store);
    return read;
}

Outcome EditorState::readAgain()
{
    if (!canReadAgain())
        return {Outcome::Kind::Skipped, {}};
    return readFields(*store_);
}

// Every source's fields come in through here, whatever holds them.
Outcome EditorState::readFields(StateStore& store)
{
    try {
        const std::vector<Byte> bytes = store.read(definition_->fields);
        std::vector<std::string> texts;
        for (const Byte byte : bytes)
            texts.push_back(byteToText(byte));
        fieldTexts_ = std::move(texts);
        return {Outcome::Kind::Done, {}};
    } catch (const SourceError& error) {
        return {Outcome::Kind::Failed, error.what()};
    }
}

std::string EditorState::title() const
{
    const SourceDescription source = description();
    return source.runningGame ? definition_->caption + " - " + source.name : definition_->caption;
}

std::string EditorState::savedText(const std::string& shownPath) const
{
    const SourceDescription source = description();
    if (source.runningGame)
        return source.name + "\n(the running game)";
    if (source.format.empty())
        return shownPath;
    return shownPath + "\n(" + source.format + " save state)";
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
