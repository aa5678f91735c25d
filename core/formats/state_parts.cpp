/*
 * Walks the framed parts of a save state and picks single parts out by name, with ranges checked
 * against the bytes before they are read. list() yields positions and name views into those bytes
 * rather than copies, so the bytes must outlive the parts. only() builds on atMostOne(), and a
 * failed check throws the error that damaged() words.
 */
#include "core/formats/state_parts.h"

#include "core/formats/little_endian.h"

namespace korvalla {

FormatError StateParts::damaged(const std::string& why) const
{
    return FormatError("is a damaged " + std::string(format_) + " state: " + why);
}

std::uint64_t StateParts::number(std::size_t at, std::size_t size, std::string_view what) const
{
    // Testing `at` first keeps the subtraction from wrapping; `at + size` could overflow, so it is
    // not formed.
    if (at > bytes_.size() || bytes_.size() - at < size)
        throw damaged(std::string(what) + " is cut short");
    return readLittleEndian(bytes_, at, static_cast<int>(size));
}

// A length in decimal digits between two colons, as snes9x writes them.
std::uint64_t StateParts::decimal(std::size_t at, std::size_t digits, std::string_view kind) const
{
    // These reads are unchecked here: list() has already made sure that the whole header, both
    // colons included, lies before the end.
    if (bytes_[at - 1] != ':' || bytes_[at + digits] != ':')
        throw damaged("a " + std::string(kind) + " has no length where it should");
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < digits; ++k) {
        const Byte digit = bytes_[at + k];
        if (digit < '0' || digit > '9')
            throw damaged("a " + std::string(kind) + " has no length where it should");
        value = value * 10 + (digit - '0');
    }
    return value;
}

std::vector<Part> StateParts::list(std::size_t first, std::size_t end, const Framing& framing) const
{
    const std::string cutShort = "a " + std::string(framing.kind) + " is cut short";
    if (end > bytes_.size() || first > end)
        throw damaged(cutShort);
    std::vector<Part> parts;
    for (std::size_t at = first; at < end;) {
        // With a counted name, a first byte of 3 gives nameSize 4, the count byte included, and
        // the name itself starts one byte later.
        const std::size_t nameSize = framing.nameSize ? framing.nameSize : std::size_t{bytes_[at]} + 1;
        const std::size_t nameAt = framing.nameSize ? at : at + 1;
        const std::size_t colons = framing.decimalLength ? 2 : 0;
        const std::size_t header = nameSize + framing.lengthSize + colons;
        if (end - at < header)
            throw damaged(cutShort);
        std::string_view name(reinterpret_cast<const char*>(bytes_.data() + nameAt), nameSize - (nameAt - at));
        while (!name.empty() && name.back() == '\0')
            name.remove_suffix(1);
        // Half of `colons` skips the one after the name. For "RAM:131072:" at 14, the length is at
        // 18, the header takes 11 bytes and the data starts at 25.
        const std::size_t lengthAt = at + nameSize + colons / 2;
        const std::uint64_t size = framing.decimalLength ? decimal(lengthAt, framing.lengthSize, framing.kind)
                                                         : readLittleEndian(bytes_, lengthAt, static_cast<int>(framing.lengthSize));
        // Compared in 64 bits before the size is narrowed; the header check above keeps the right
        // side from wrapping.
        if (size > end - at - header)
            throw damaged(cutShort);
        parts.push_back({name, lengthAt, at + header, static_cast<std::size_t>(size)});
        if (!framing.endName.empty() && name == framing.endName)
            return parts;
        // Rounds up: 5 bytes at alignment 4 take 8. The alignment must not be 0.
        const std::size_t padded = (static_cast<std::size_t>(size) + framing.alignment - 1) / framing.alignment *
                                   framing.alignment;
        // The last part's padding may be left out where nothing follows it.
        at = std::min(end, at + header + padded);
    }
    // A list that needs an end part ran out of bytes without meeting it.
    if (!framing.endName.empty())
        throw damaged(cutShort);
    return parts;
}

std::optional<Part> StateParts::atMostOne(const std::vector<Part>& parts, std::string_view name,
                                          std::string_view what) const
{
    std::optional<Part> found;
    // The search goes on after a match, since a second part of that name has to be noticed.
    for (const Part& part : parts) {
        if (part.name != name)
            continue;
        if (found)
            throw damaged("it holds two " + std::string(what) + "s");
        found = part;
    }
    return found;
}

Part StateParts::only(const std::vector<Part>& parts, std::string_view name, std::string_view what) const
{
    const std::optional<Part> found = atMostOne(parts, name, what);
    if (!found)
        throw damaged("it holds no " + std::string(what));
    return *found;
}

}  // namespace korvalla
