#pragma once

#include "core/file_calls.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

namespace korvalla {

// The writes of one group, in ascending order of offset, a later write of a byte after an earlier
// one. A group of the tables is a few dozen bytes, and they stay in place: on a RAM disk, the heap
// (or a polymorphic allocator's calls) would cost a save a good part of its time after a pause. A
// longer group, such as the undo of many bytes, moves to the heap.
class PendingWrites {
public:
    struct Write {
        Offset offset;
        Byte value;
    };

    // Defined here, so that the many bytes of a save cost no call each. The tables write in order
    // of offset, so the place is the end as a rule.
    void add(Offset offset, Byte value)
    {
        if (onHeap_.empty() && size_ == inPlace_.size())
            onHeap_.assign(inPlace_.begin(), inPlace_.end());
        if (!onHeap_.empty())
            onHeap_.emplace_back();
        Write* const first = data();
        Write* const place = std::upper_bound(first, first + size_, offset, comesBefore);
        std::move_backward(place, first + size_, first + size_ + 1);
        *place = {offset, value};
        ++size_;
    }

    // The value the last write of `offset` gave it, if any did.
    std::optional<Byte> find(Offset offset) const
    {
        const std::span<const Write> writes = inOrder();
        const auto after = std::upper_bound(writes.begin(), writes.end(), offset, comesBefore);
        if (after == writes.begin() || std::prev(after)->offset != offset)
            return std::nullopt;
        return std::prev(after)->value;
    }

    std::span<const Write> inOrder() const { return {data(), size_}; }

    void clear()
    {
        onHeap_.clear();
        size_ = 0;
    }

private:
    static bool comesBefore(Offset offset, const Write& write) { return offset < write.offset; }
    Write* data() { return onHeap_.empty() ? inPlace_.data() : onHeap_.data(); }
    const Write* data() const { return onHeap_.empty() ? inPlace_.data() : onHeap_.data(); }

    std::array<Write, 64> inPlace_;  // left unset until written
    std::vector<Write> onHeap_;  // every write, once they outgrow inPlace_
    std::size_t size_ = 0;
};

}  // namespace korvalla
