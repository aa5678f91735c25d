/*
 * Reads and writes numbers lowest byte first at an offset in a buffer, whatever the machine's own
 * byte order. Nothing here checks bounds: the caller must know that the offset and the size lie
 * within the buffer. Only append32() makes room itself.
 */
#pragma once

#include "core/file_calls.h"

#include <cstdint>
#include <span>
#include <vector>

namespace korvalla {

inline std::uint64_t readLittleEndian(std::span<const Byte> bytes, std::size_t at, int size)
{
    std::uint64_t value = 0;
    // Starts at the highest byte: 0x34 0x12 gives 0x12, then 0x1200 | 0x34 = 0x1234.
    for (int k = size - 1; k >= 0; --k)
        value = value << 8 | bytes[at + static_cast<std::size_t>(k)];
    return value;
}

inline std::uint32_t read32(std::span<const Byte> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(readLittleEndian(bytes, at, 4));
}

inline void writeLittleEndian(std::vector<Byte>& bytes, std::size_t at, std::uint64_t value, int size)
{
    for (int k = 0; k < size; ++k)
        bytes[at + static_cast<std::size_t>(k)] = static_cast<Byte>(value >> (8 * k));
}

inline void write32(std::vector<Byte>& bytes, std::size_t at, std::uint32_t value)
{
    writeLittleEndian(bytes, at, value, 4);
}

inline void append32(std::vector<Byte>& bytes, std::uint32_t value)
{
    bytes.resize(bytes.size() + 4);
    write32(bytes, bytes.size() - 4, value);
}

}  // namespace korvalla
