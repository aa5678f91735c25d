#pragma once

#include "core/editor_definition.h"

#include <algorithm>
#include <string>
#include <vector>

namespace korvalla {

// The writes of one save, in the order every editor makes them: each group of each armed cheat,
// the chosen entry of the list, then the fields. A view of the editor's state: which cheats are
// armed, the list's choice, and each field's byte as the save read it from the field's text.
class WriteGroups {
public:
    WriteGroups(const EditorDefinition& definition, const std::vector<Byte>& fieldBytes,
                const std::vector<bool>& armed, const std::string& chosenText)
        : definition_(definition), fieldBytes_(fieldBytes), armed_(armed), chosenText_(chosenText)
    {
    }

    // Calls onGroup(writes, last) for each group, in order, `last` for the fields' group; writes(put)
    // calls put(offset, value) for each of the group's bytes in the order they are written.
    template <typename OnGroup>
    void forEach(OnGroup onGroup) const
    {
        for (std::size_t i = 0; i < definition_.cheats.size(); ++i) {
            if (!armed_[i])
                continue;
            for (const CheatToggle::WriteGroup& group : definition_.cheats[i].groups) {
                onGroup([&](auto put) {
                    for (const FillRun& run : group)
                        for (std::size_t k = 0; k < run.count; ++k)
                            put(run.first + k, run.valueAt(k));
                }, false);
            }
        }
        if (const auto& choice = definition_.choice) {
            const auto entry = std::find_if(choice->entries.begin(), choice->entries.end(),
                                            [&](const auto& e) { return e.text == chosenText_; });
            if (entry != choice->entries.end())
                onGroup([&](auto put) { put(choice->offset, entry->value); }, false);
        }
        onGroup([&](auto put) {
            for (std::size_t i = 0; i < definition_.fields.size(); ++i)
                put(definition_.fields[i].offset, fieldBytes_[i]);
        }, true);
    }

private:
    const EditorDefinition& definition_;
    const std::vector<Byte>& fieldBytes_;
    const std::vector<bool>& armed_;
    const std::string& chosenText_;
};

}  // namespace korvalla
