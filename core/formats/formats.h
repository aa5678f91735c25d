#pragma once

// The emulators' formats, one file each; container_state.cpp chooses among them.

#include "core/formats/container_state.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace korvalla {

// The most that a state of these consoles holds, inflated: every emulator's is well under it.
inline constexpr std::size_t largestState = 16 << 20;

inline bool startsWith(std::span<const Byte> bytes, std::string_view signature)
{
    return bytes.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), bytes.begin(),
                      [](char a, Byte b) { return static_cast<Byte>(a) == b; });
}

// FCEUX: "FCSX", then the body's length, the writer's version and the compressed length.
bool isFceuxState(std::span<const Byte> head);
ContainerState decodeFceuxState(std::vector<Byte> file);

// FCEUmm, the FCE Ultra that RetroArch's core runs: "FCS" 0xFF, the body's length, the writer's
// version and a zero, then the body uncompressed.
bool isFceummState(std::span<const Byte> head);
ContainerState decodeFceummState(std::vector<Byte> state);

// Where the work RAM lies in the body of sections that FCEUX and FCEUmm share; `format` names the
// state for messages.
std::size_t fceuWorkRamIn(std::span<const Byte> body, std::string_view format);

// snes9x: "#!s9xsnp:" and its version, then blocks named by three letters with their lengths in
// digits; the standalone snes9x keeps it in gzip.
bool isSnes9xState(std::span<const Byte> head);
ContainerState decodeSnes9xState(std::vector<Byte> state);

// Mednafen: "MDFNSVST" and named sections of named records, usually inside gzip.
bool isMednafenState(std::span<const Byte> head);
ContainerState decodeMednafenState(std::vector<Byte> state);

// gzip around a state of another format: Mednafen's and snes9x's, as they write them.
bool isGzipFile(std::span<const Byte> head);
ContainerState decodeGzipFile(std::vector<Byte> file);

// Nestopia's chunks, "NST\x1a" around them all; the state that RetroArch's Nestopia core writes.
bool isNestopiaState(std::span<const Byte> head);
ContainerState decodeNestopiaState(std::vector<Byte> file);

// bsnes-mercury's "BST1" serialisation; the state that RetroArch's bsnes-mercury cores write.
bool isBsnesState(std::span<const Byte> head);
ContainerState decodeBsnesState(std::vector<Byte> file);

// The state a libretro core writes by itself, as RetroArch keeps it inside its blocks and its
// compression; `container` names that for the messages.
ContainerState decodeCoreState(std::vector<Byte> state, std::string_view container);

// RetroArch: RZIP's compressed chunks around the "RASTATE" blocks, whose "MEM " block holds the
// core's own state; either may stand without the other.
bool isRetroArchState(std::span<const Byte> head);
ContainerState decodeRetroArchState(std::vector<Byte> file);

// Each layer's bytes around `inner` (the encoded layer inside it, or the content).
std::vector<Byte> encodeLayer(const FceuxBody& layer, std::span<const Byte> inner);
std::vector<Byte> encodeLayer(const GzipMember& layer, std::span<const Byte> inner);
std::vector<Byte> encodeLayer(const RetroArchBlocks& layer, std::span<const Byte> inner);
std::vector<Byte> encodeLayer(const RzipChunks& layer, std::span<const Byte> inner);
std::vector<Byte> encodeLayer(const NestopiaPackedRam& layer, std::span<const Byte> inner);

// Gives up a buffer's memory, which clear() keeps.
inline void release(std::vector<Byte>& bytes)
{
    std::vector<Byte>().swap(bytes);
}

}  // namespace korvalla
