#pragma once

#include "core/file_calls.h"

#include <span>
#include <vector>

namespace korvalla {

enum class Wrapping { Zlib, Gzip };

// What came of inflating a stream: its bytes when it is whole, and how many of the data's bytes
// it took (what follows its end is no part of it).
struct Inflated {
    enum class Result { Whole, Corrupt, TooLarge };

    Result result;
    std::vector<Byte> bytes;
    std::size_t consumed = 0;
};

// The stream at the start of `data` inflated, up to `limit` bytes: a stream that would inflate to
// more is TooLarge, one that is cut short or broken is Corrupt. `expected`, where the format
// states it, is the size the stream should inflate to; it sizes no buffer beyond what the data
// can inflate to.
Inflated inflated(std::span<const Byte> data, Wrapping wrapping, std::size_t limit, std::size_t expected = 0);
std::vector<Byte> deflated(std::span<const Byte> data, Wrapping wrapping, int level);

}  // namespace korvalla
