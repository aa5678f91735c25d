#include "core/formats/zlib_data.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace korvalla {

namespace {

int windowBits(Wrapping wrapping)
{
    return wrapping == Wrapping::Gzip ? 15 + 16 : 15;
}

class Inflater {
public:
    explicit Inflater(Wrapping wrapping)
    {
        if (inflateInit2(&stream_, windowBits(wrapping)) != Z_OK)
            throw std::bad_alloc();
    }
    ~Inflater() { inflateEnd(&stream_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates until the stream ends, the input runs out or `limit` bytes came; gives zlib's result.
    int run(std::span<const Byte> data, std::vector<Byte>& out, std::size_t limit)
    {
        stream_.next_in = const_cast<Byte*>(data.data());
        stream_.avail_in = static_cast<uInt>(data.size());
        for (;;) {
            if (out.size() == limit)
                return Z_BUF_ERROR;
            const std::size_t done = out.size();
            // What was reserved first, then as much again as came so far.
            const std::size_t growth = out.capacity() > done ? out.capacity() - done : std::max<std::size_t>(done, 1 << 16);
            const std::size_t room = std::min<std::size_t>(limit - done, growth);
            out.resize(done + room);
            stream_.next_out = out.data() + done;
            stream_.avail_out = static_cast<uInt>(room);
            const int result = inflate(&stream_, Z_NO_FLUSH);
            out.resize(done + room - stream_.avail_out);
            if (result != Z_OK)
                return result;
            if (stream_.avail_in == 0 && stream_.avail_out != 0)
                return Z_BUF_ERROR;
        }
    }

    // How many of the data's bytes the stream has not taken.
    std::size_t unread() const { return stream_.avail_in; }

private:
    z_stream stream_{};
};

}  // namespace

Inflated inflated(std::span<const Byte> data, Wrapping wrapping, std::size_t limit, std::size_t expected)
{
    // deflate packs at most about 1032 bytes into one; a stated size beyond that is no reason to
    // take memory.
    constexpr std::size_t mostPerByte = 1032;
    Inflater inflater(wrapping);
    Inflated result{Inflated::Result::Corrupt, {}, 0};
    result.bytes.reserve(std::min({expected, limit, data.size() * mostPerByte}) + 1);
    // One byte past the limit tells a stream that is too long from one that just fits.
    const int status = inflater.run(data, result.bytes, limit + 1);
    if (result.bytes.size() > limit)
        result.result = Inflated::Result::TooLarge;
    else if (status == Z_STREAM_END)
        result.result = Inflated::Result::Whole;
    result.consumed = data.size() - inflater.unread();
    if (result.result != Inflated::Result::Whole)
        result.bytes = {};
    return result;
}

std::vector<Byte> deflated(std::span<const Byte> data, Wrapping wrapping, int level)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, windowBits(wrapping), 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    // Save states compress well: the output starts small and grows as needed, instead of taking
    // the worst case's size.
    std::vector<Byte> out;
    stream.next_in = const_cast<Byte*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    while (result == Z_OK) {
        const std::size_t done = out.size();
        const std::size_t room = std::max<std::size_t>(done, data.size() / 8 + 1024);
        out.resize(done + room);
        stream.next_out = out.data() + done;
        stream.avail_out = static_cast<uInt>(room);
        result = deflate(&stream, Z_FINISH);
        out.resize(done + room - stream.avail_out);
    }
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::bad_alloc();
    return out;
}

}  // namespace korvalla
