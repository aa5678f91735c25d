#include "core/formats/formats.h"
#include "core/formats/little_endian.h"
#include "core/formats/state_parts.h"

#include <cstdio>

namespace korvalla {

namespace {

constexpr std::string_view format = "Mednafen";
constexpr std::string_view signature = "MDFNSVST";
constexpr std::size_t headerSize = 32;
// Mednafen numbers its versions in hexadecimal digits that read as decimal ones: 1.29.0 writes
// 0x00102900. Every version from 0.9 on writes states of this form.
constexpr std::uint32_t firstVersion = 0x00090000;
constexpr std::uint32_t lastVersion = 0x00199999;

bool knownVersion(std::uint32_t version)
{
    for (std::uint32_t digits = version; digits != 0; digits >>= 4)
        if ((digits & 0xF) > 9)
            return false;
    return version >= firstVersion && version <= lastVersion;
}

// Sections are a name of 32 bytes and a length; inside, records are a name with its length in one
// byte, then the data's length and the data.
constexpr Framing sections{.kind = "section", .nameSize = 32};
constexpr Framing records{.kind = "record", .nameSize = 0};

// The bsnes inside Mednafen's "snes" module keeps its work RAM after a header of its own.
constexpr std::uint32_t bsnesVersion = 4;
constexpr std::size_t bsnesWorkRamAt = 524;

// The record `record` of the one section named `section`, if the state has that section and it
// has that record.
std::optional<Part> recordIn(const StateParts& parts, const std::vector<Part>& all, std::string_view section,
                             std::string_view record)
{
    const std::optional<Part> found = parts.atMostOne(all, section, std::string(section) + " section");
    if (!found)
        return std::nullopt;
    return parts.atMostOne(parts.list(found->data, found->end(), records), record, "work RAM");
}

}  // namespace

bool isMednafenState(std::span<const Byte> head)
{
    return startsWith(head, signature);
}

ContainerState decodeMednafenState(std::vector<Byte> state)
{
    const StateParts parts(state, format);
    const std::uint32_t version = parts.number32(16, "its header");
    if (!knownVersion(version)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(version));
        throw unknownVersion("a Mednafen state of version " + std::string(hex));
    }
    if (parts.number32(20, "its header") != state.size())
        throw parts.damaged("its length does not match its header");
    const std::uint64_t preview = std::uint64_t{parts.number32(24, "its header")} * parts.number32(28, "its header") * 3;
    if (preview > state.size() - headerSize)
        throw parts.damaged("its preview picture is cut short");
    const std::vector<Part> all = parts.list(headerSize + static_cast<std::size_t>(preview), state.size(), sections);

    // One system's work RAM, and no other's.
    const std::optional<Part> nes = recordIn(parts, all, "CPU", "RAM");
    const std::optional<Part> snes = recordIn(parts, all, "SNES", "WRAM");
    const std::optional<Part> omniCat = recordIn(parts, all, "DATA", "OmniCat");
    if (int{nes.has_value()} + int{snes.has_value()} + int{omniCat.has_value()} > 1)
        throw parts.damaged("it holds two work RAMs");
    if (nes) {
        if (nes->size != nesConsole.workRamSize)
            throw parts.damaged("its work RAM has the wrong size");
        return {std::string(format), &nesConsole, std::move(state), nes->data, {}};
    }
    if (snes) {
        if (snes->size != snesConsole.workRamSize)
            throw parts.damaged("its work RAM has the wrong size");
        return {std::string(format), &snesConsole, std::move(state), snes->data, {}};
    }
    if (omniCat) {
        const std::span<const Byte> inner = parts.bytes().subspan(omniCat->data, omniCat->size);
        if (!startsWith(inner, "BST1") || inner.size() < 8)
            throw FormatError("is a Mednafen state of a system this program does not edit");
        if (read32(inner, 4) != bsnesVersion)
            throw unknownVersion("a Mednafen SNES state of version " + std::to_string(read32(inner, 4)));
        if (inner.size() < bsnesWorkRamAt + snesConsole.workRamSize)
            throw parts.damaged("its work RAM is cut short");
        return {std::string(format), &snesConsole, std::move(state), omniCat->data + bsnesWorkRamAt, {}};
    }
    throw FormatError("is a Mednafen state of a system this program does not edit");
}

}  // namespace korvalla
