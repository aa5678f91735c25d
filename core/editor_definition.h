#pragma once

#include "core/formats/console.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalla {

// The caption a cheat button shows while its cheat is armed.
inline constexpr std::string_view ArmedMarker = "OK!";

struct FillRun {
    enum class Rule { Constant, Ascending };

    Offset first;
    std::size_t count;
    Rule rule;
    Byte value;  // the value of every byte of a constant run

    // The byte at position k of the run.
    Byte valueAt(std::size_t k) const { return rule == Rule::Ascending ? Byte(k + 1) : value; }
};

// `count` bytes from `first`, each set to `value`.
constexpr FillRun fill(Offset first, std::size_t count, Byte value)
{
    return {first, count, FillRun::Rule::Constant, value};
}

// `count` bytes from `first`, set to 1, 2, ..., count.
constexpr FillRun ascending(Offset first, std::size_t count)
{
    return {first, count, FillRun::Rule::Ascending, 0};
}

struct ByteField {
    std::string label;
    Offset offset;
};

// A cheat writes each of its groups in its own opening of the file.
struct CheatToggle {
    using WriteGroup = std::vector<FillRun>;

    std::string name;
    std::vector<WriteGroup> groups;
};

struct ChoiceField {
    struct Entry {
        std::string text;
        Byte value;
    };

    Offset offset;
    std::vector<Entry> entries;
};

struct EditorDefinition {
    std::string id;
    std::string caption;
    std::vector<ByteField> fields{};   // the order of a load's reads and a save's writes
    std::vector<CheatToggle> cheats{}; // the order in which a save applies the armed ones
    std::optional<ChoiceField> choice{};
    std::optional<std::string> helpText{};
    // The console whose save states the game's offsets describe; without one, only plain files
    // are edited.
    const Console* console = nullptr;
};

}  // namespace korvalla
