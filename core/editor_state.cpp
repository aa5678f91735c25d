#include "core/editor_state.h"

#include <algorithm>
#include <map>

namespace korvalla {

EditorState::EditorState(const EditorDefinition& definition)
    : definition_(&definition),
      fieldTexts_(definition.fields.size())
{
    for (const CheatToggle& cheat : definition.cheats)
        cheatCaptions_.push_back(cheat.name);
}

Outcome EditorState::load(const std::string& name)
{
    currentPath_.clear();
    lastSave_.reset();
    if (name.empty())
        return {Outcome::Kind::Skipped, {}};
    try {
        std::vector<std::string> texts;
        SaveStateFile file = SaveStateFile::open(name);
        for (const ByteField& field : definition_->fields)
            texts.push_back(byteToText(file.readByte(field.offset)));
        file.close();
        fieldTexts_ = std::move(texts);
        currentPath_ = name;
        return {Outcome::Kind::Done, {}};
    } catch (const SaveStateError& error) {
        return {Outcome::Kind::Failed, error.what()};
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

Outcome EditorState::save()
{
    if (currentPath_.empty())
        return {Outcome::Kind::Skipped, {}};

    std::vector<Byte> fieldValues;
    for (std::size_t i = 0; i < definition_->fields.size(); ++i) {
        try {
            fieldValues.push_back(textToByte(fieldTexts_[i]));
        } catch (const ByteTextError& error) {
            return {Outcome::Kind::Failed,
                    definition_->fields[i].label + ": " + error.what() + ". Nothing was saved."};
        }
    }

    // Each group is its own opening of the file; a failed group ends the save, and the groups
    // before it stay written.
    std::size_t groupsWritten = 0;
    SaveRecord record{currentPath_, {}};
    auto writeGroup = [&](auto writes) {
        SaveStateFile file = SaveStateFile::open(currentPath_);
        writes(file);
        file.close(&record.groups.emplace_back());
        ++groupsWritten;
    };
    try {
        for (std::size_t i = 0; i < definition_->cheats.size(); ++i) {
            if (cheatCaptions_[i] != ArmedMarker)
                continue;
            for (const CheatToggle::WriteGroup& group : definition_->cheats[i].groups) {
                writeGroup([&](SaveStateFile& file) {
                    for (const FillRun& run : group)
                        for (std::size_t k = 0; k < run.count; ++k)
                            file.writeByte(run.first + k, run.valueAt(k));
                });
            }
        }

        if (const auto& choice = definition_->choice) {
            const auto entry = std::find_if(choice->entries.begin(), choice->entries.end(),
                                            [&](const auto& e) { return e.text == chosenText_; });
            if (entry != choice->entries.end())
                writeGroup([&](SaveStateFile& file) { file.writeByte(choice->offset, entry->value); });
        }

        writeGroup([&](SaveStateFile& file) {
            for (std::size_t i = 0; i < definition_->fields.size(); ++i)
                file.writeByte(definition_->fields[i].offset, fieldValues[i]);
        });
    } catch (const SaveStateError& error) {
        std::string message = error.what();
        const bool changed = groupsWritten > 0 || error.fileMayHaveChanged();
        if (changed) {
            message += ". The save stopped there; the changes made before it are already in the file.";
            lastSave_ = std::move(record);
        }
        return {Outcome::Kind::Failed, message};
    }
    lastSave_ = std::move(record);
    return {Outcome::Kind::Done, {}};
}

Outcome EditorState::undoSave()
{
    if (!lastSave_)
        return {Outcome::Kind::Skipped, {}};
    const SaveRecord& record = *lastSave_;

    // What the save left in each byte it wrote (the last write wins), what the byte held before
    // the save's first write of it, and the bytes that lay past the file's old end.
    std::map<Offset, Byte> left, old;
    std::optional<Offset> oldLength;
    Offset lengthLeft = 0;
    for (const ReplacedBytes& group : record.groups) {
        if (group.written.empty())
            continue;
        if (!oldLength)
            oldLength = lengthLeft = *group.lengthBefore;
        for (const auto& [offset, value] : group.written) {
            if (!left.contains(offset)) {
                if (const auto before = group.before.find(offset); before != group.before.end())
                    old[offset] = before->second;
            }
            left[offset] = value;
            lengthLeft = std::max(lengthLeft, offset + 1);
        }
    }

    const std::string refused = "Could not undo the save into \"" + record.path +
                                "\": the file has changed since (the emulator or another window "
                                "saved into it). Nothing was written.";
    try {
        // A file that is gone is not made again, empty, only to refuse the undo.
        SaveStateFile file = SaveStateFile::openExisting(record.path);
        if (oldLength) {
            if (file.length() != lengthLeft)
                return {Outcome::Kind::Failed, refused};
            for (const auto& [offset, value] : left)
                if (file.readByte(offset) != value)
                    return {Outcome::Kind::Failed, refused};
            for (const auto& [offset, value] : old)
                file.writeByte(offset, value);
            if (*oldLength < lengthLeft)
                file.cutTo(*oldLength);
        }
        file.close();
    } catch (const SaveStateError& error) {
        // Once some of the old bytes are back, a second undo would find the file changed.
        if (error.fileMayHaveChanged())
            lastSave_.reset();
        return {Outcome::Kind::Failed, std::string(error.what()) + ". The save was not undone."};
    }
    lastSave_.reset();
    return {Outcome::Kind::Done, {}};
}

}  // namespace korvalla
