/*
 * Recognises Mednafen save states, bare or gzip-compressed, and finds the console's work RAM in
 * them. decodeMednafenState unpacks the file if needed and passes it to decodeBare, which checks
 * the header, steps over the preview picture and has findRecord walk the sections for each known
 * layout in turn. The result keeps the whole state together with the offset and size of its work
 * RAM, so the bytes around it survive an edit. Lengths read from the file are checked against what
 * remains before they are followed.
 */
#include "core/little_endian.h"
#include "core/state_formats.h"
#include "core/zlib_data.h"

#include <zlib.h>

#include <optional>

namespace korvalla {

namespace {

constexpr std::string_view signature = "MDFNSVST";
constexpr std::size_t headerSize = 32;
constexpr std::size_t sectionNameSize = 32;
constexpr Byte gzipMagic[] = {0x1F, 0x8B, 0x08};

FormatError damaged(const std::string& why)
{
    return FormatError("is a damaged Mednafen state: " + why);
}

struct Record {
    std::size_t at;    // where its data begins
    std::size_t size;
};

// Sections are a name of 32 bytes and a length; inside, records are a name with its length in one
// byte, then the data's length and the data.
std::optional<Record> findRecord(std::span<const Byte> state, std::size_t first,
                                 std::string_view section, std::string_view record)
{
    std::optional<Record> found;
    for (std::size_t at = first; at < state.size();) {
        if (state.size() - at < sectionNameSize + 4)
            throw damaged("a section is cut short");
        const std::size_t size = read32(state, at + sectionNameSize);
        const std::size_t end = at + sectionNameSize + 4 + size;
        // Compared with the bytes left rather than through `end`, so that a huge length cannot
        // wrap round and pass.
        if (size > state.size() - at - sectionNameSize - 4)
            throw damaged("a section is cut short");
        const std::span<const Byte> name = state.subspan(at, sectionNameSize);
        // Names shorter than 32 bytes are padded with zeros, so "CPU" must be followed by one;
        // otherwise "CPU2" would match too. A full-length name has no room for it.
        const bool wanted = startsWith(name, section) &&
                            (section.size() == sectionNameSize || name[section.size()] == 0);
        for (std::size_t r = at + sectionNameSize + 4; wanted && r < end;) {
            const std::size_t nameSize = state[r];
            // The first half makes sure that the length field itself lies in the section before
            // the second half reads it. With r = 100 and the name "RAM", the length is at 104 and
            // the data at 108.
            if (end - r < 1 + nameSize + 4 || read32(state, r + 1 + nameSize) > end - r - 5 - nameSize)
                throw damaged("a record is cut short");
            const std::size_t dataSize = read32(state, r + 1 + nameSize);
            if (nameSize == record.size() && startsWith(state.subspan(r + 1, nameSize), record)) {
                // The walk goes on after a match, so a second one is noticed instead of leaving it
                // open which RAM to edit.
                if (found)
                    throw damaged("it holds two work RAMs");
                found = Record{r + 5 + nameSize, dataSize};
            }
            r += 5 + nameSize + dataSize;
        }
        at = end;
    }
    return found;
}

// The bsnes inside Mednafen's "snes" module keeps its work RAM after a header of its own.
constexpr std::uint32_t bsnesVersion = 4;
constexpr std::size_t bsnesWorkRamAt = 524;

ContainerState decodeBare(std::vector<Byte> state)
{
    if (state.size() < headerSize)
        throw damaged("its header is cut short");
    if (read32(state, 20) != state.size())
        throw damaged("its length does not match its header");
    // Two header numbers multiplied, at three bytes each: 256 and 240 give 184320 bytes, so the
    // sections begin at 184352.
    const std::uint64_t preview = std::uint64_t{read32(state, 24)} * read32(state, 28) * 3;
    if (preview > state.size() - headerSize)
        throw damaged("its preview picture is cut short");
    const std::size_t sections = headerSize + static_cast<std::size_t>(preview);

    if (const auto ram = findRecord(state, sections, "CPU", "RAM")) {
        if (ram->size != nesWorkRamSize)
            throw damaged("its work RAM has the wrong size");
        return {"Mednafen", nesConsole, std::move(state), ram->at, nesWorkRamSize, {}};
    }
    if (const auto ram = findRecord(state, sections, "SNES", "WRAM")) {
        if (ram->size != snesWorkRamSize)
            throw damaged("its work RAM has the wrong size");
        return {"Mednafen", snesConsole, std::move(state), ram->at, snesWorkRamSize, {}};
    }
    if (const auto data = findRecord(state, sections, "DATA", "OmniCat")) {
        // Offsets in `inner` count from the record's data, so the returned one adds data->at: data
        // at 1000 puts the work RAM at 1524.
        const std::span<const Byte> inner = std::span<const Byte>(state).subspan(data->at, data->size);
        if (!startsWith(inner, "BST1") || inner.size() < 8)
            throw FormatError("is a Mednafen state of a system this program does not edit");
        if (read32(inner, 4) != bsnesVersion)
            throw FormatError("is a Mednafen SNES state of version " + std::to_string(read32(inner, 4)) +
                              ", which this program does not know");
        // Only a minimum, unlike the exact sizes above, because this record holds more than the
        // work RAM.
        if (inner.size() < bsnesWorkRamAt + snesWorkRamSize)
            throw damaged("its work RAM is cut short");
        return {"Mednafen", snesConsole, std::move(state), data->at + bsnesWorkRamAt, snesWorkRamSize, {}};
    }
    throw FormatError("is a Mednafen state of a system this program does not edit");
}

}  // namespace

bool isMednafenState(std::span<const Byte> head)
{
    if (startsWith(head, signature))
        return true;
    if (head.size() < 3 || !std::equal(std::begin(gzipMagic), std::end(gzipMagic), head.begin()))
        return false;
    // A stream cut short before its first bytes still counts, as a damaged state.
    const auto start = inflatedStart(head, Wrapping::Gzip, signature.size());
    // The test runs this way round so that a short start passes: "MDFN" alone is accepted, and so
    // is nothing at all, while other bytes fail.
    return start && signature.starts_with(std::string_view(reinterpret_cast<const char*>(start->data()),
                                                           start->size()));
}

ContainerState decodeMednafenState(std::vector<Byte> file)
{
    if (startsWith(file, signature))
        return decodeBare(std::move(file));
    // gzip ends with the length of what it holds, which spares the buffer's growing.
    const std::size_t expected = file.size() >= 4 ? read32(file, file.size() - 4) : 0;
    // The length comes from the file and could claim almost 4 GiB, so the hint is capped at 64
    // MiB.
    auto state = inflated(file, Wrapping::Gzip, std::nullopt, std::min<std::size_t>(expected, 64 << 20));
    release(file);
    if (!state)
        throw damaged("the compressed data is cut short or corrupt");
    // The work RAM's offset refers to the unpacked state, so edits are made there and the whole
    // state is compressed again afterwards.
    return wrapped(decodeBare(std::move(*state)), "Mednafen", [](std::span<const Byte> state) {
        return deflated(state, Wrapping::Gzip, Z_DEFAULT_COMPRESSION);
    });
}

}  // namespace korvalla
