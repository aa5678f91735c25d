#pragma once

#include "core/file_calls.h"

#include <optional>
#include <span>
#include <vector>

namespace korvalla {

enum class Wrapping { Zlib, Gzip };

// The whole stream inflated; none if the data is not one complete stream of that wrapping. With
// `limit`, a stream that inflates to more than that many bytes is no such stream either.
// `expected`, where known, is the size the stream should inflate to.
std::optional<std::vector<Byte>> inflated(std::span<const Byte> data, Wrapping wrapping,
                                          std::optional<std::size_t> limit = std::nullopt,
                                          std::size_t expected = 0);
// As many of the first `size` bytes of the stream as `data` holds; none if it is no such stream.
std::optional<std::vector<Byte>> inflatedStart(std::span<const Byte> data, Wrapping wrapping,
                                               std::size_t size);
std::vector<Byte> deflated(std::span<const Byte> data, Wrapping wrapping, int level);

}  // namespace korvalla
