#pragma once

#include "core/formats/container_state.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvalla {

// How a format frames the parts of one list: a name, then the data's length (little-endian, or in
// decimal digits), then the data, padded to a multiple of `alignment`.
struct Framing {
    std::string_view kind;       // what the format calls a part, for messages: "chunk", "section"
    std::size_t nameSize;        // 0: the name's own length is its first byte
    std::size_t lengthSize = 4;
    std::size_t alignment = 1;
    std::string_view endName{};  // a part of this name ends the list; what follows it is no part
    // The length in decimal digits, with a colon after the name and one after the digits
    // ("RAM:131072:"), instead of little-endian.
    bool decimalLength = false;
};

// One part of a state: its name (without the zeros that pad it), where its length and its data lie.
struct Part {
    std::string_view name;
    std::size_t lengthAt;
    std::size_t data;
    std::size_t size;

    std::size_t end() const { return data + size; }
};

// A state's bytes, read only inside their bounds, in the words of its format: a number or a part
// that would reach past them makes the state damaged ("is a damaged FCEUX state: ...").
class StateParts {
public:
    StateParts(std::span<const Byte> bytes, std::string_view format) : bytes_(bytes), format_(format) {}

    FormatError damaged(const std::string& why) const;
    // The little-endian number of `size` bytes at `at`.
    std::uint64_t number(std::size_t at, std::size_t size, std::string_view what) const;
    std::uint32_t number32(std::size_t at, std::string_view what) const { return static_cast<std::uint32_t>(number(at, 4, what)); }

    // The parts that fill the bytes from `first` to `end`, each inside them; with an end name, the
    // parts up to and with the one of that name, which must come before `end`.
    std::vector<Part> list(std::size_t first, std::size_t end, const Framing& framing) const;
    // The part named `name` in `parts`, if there is one; `what` names it in the messages ("work
    // RAM"), and two of that name make the state damaged.
    std::optional<Part> atMostOne(const std::vector<Part>& parts, std::string_view name,
                                  std::string_view what) const;
    // As atMostOne(), and none is damaged too.
    Part only(const std::vector<Part>& parts, std::string_view name, std::string_view what) const;

    std::span<const Byte> bytes() const { return bytes_; }

private:
    std::uint64_t decimal(std::size_t at, std::size_t digits, std::string_view kind) const;

    std::span<const Byte> bytes_;
    std::string_view format_;
};

}  // namespace korvalla
