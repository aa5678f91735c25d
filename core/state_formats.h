#pragma once

// The container formats, one file each; container_state.cpp chooses among them.

#include "core/container_state.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace korvalla {

inline constexpr std::string_view nesConsole = "NES";
inline constexpr std::string_view snesConsole = "SNES";
inline constexpr std::size_t nesWorkRamSize = 0x800;
inline constexpr std::size_t snesWorkRamSize = 0x20000;

inline bool startsWith(std::span<const Byte> bytes, std::string_view signature)
{
    return bytes.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), bytes.begin(),
                      [](char a, Byte b) { return static_cast<Byte>(a) == b; });
}

// Whether the bytes from `at` begin with `id` (a chunk's or block's name).
inline bool namedAt(std::span<const Byte> bytes, std::size_t at, std::string_view id)
{
    return startsWith(bytes.subspan(at), id);
}

// FCEUX: "FCSX", then the body's length, the writer's version and the compressed length.
bool isFceuxState(std::span<const Byte> head);
ContainerState decodeFceuxState(std::vector<Byte> file);

// Mednafen: "MDFNSVST" and named sections of named records, usually inside gzip.
bool isMednafenState(std::span<const Byte> head);
ContainerState decodeMednafenState(std::vector<Byte> file);

// Nestopia's chunks, "NST\x1a" around them all; the state that RetroArch's Nestopia core writes.
bool isNestopiaState(std::span<const Byte> head);
ContainerState decodeNestopiaState(std::vector<Byte> file);

// bsnes-mercury's "BST1" serialisation; the state that RetroArch's bsnes-mercury cores write.
bool isBsnesState(std::span<const Byte> head);
ContainerState decodeBsnesState(std::vector<Byte> file);

// RetroArch: RZIP's compressed chunks around the "RASTATE" blocks, whose "MEM " block holds the
// core's own state; either may stand without the other.
bool isRetroArchState(std::span<const Byte> head);
ContainerState decodeRetroArchState(std::vector<Byte> file);

// The state a libretro core writes by itself, as RetroArch keeps it inside its blocks.
ContainerState decodeCoreState(std::vector<Byte> data, std::string_view container);

// Gives `inner`, decoded from `outer`'s bytes, the name and encoding of the layer around it.
ContainerState wrapped(ContainerState inner, std::string format,
                       std::function<std::vector<Byte>(std::span<const Byte> innerBytes)> encodeOuter);

// Gives up a buffer's memory, which clear() keeps.
inline void release(std::vector<Byte>& bytes)
{
    std::vector<Byte>().swap(bytes);
}

}  // namespace korvalla
