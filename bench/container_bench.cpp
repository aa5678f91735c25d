// Load and save of the emulators' compressed save states, against the job's floor: the same file
// read, inflated and deflated with zlib alone and written back as safely (a new file, flushed,
// renamed over the old one, the folder flushed). Also the most memory a load and save holds at
// once, against the state's uncompressed size.
//   container_bench FOLDER [ROUNDS]
#include "bench/minimal_save.h"
#include "core/formats/container_state.h"
#include "games/game_editors.h"
#include "tests/fixture_states.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <unistd.h>

using namespace korvalla;
using Clock = std::chrono::steady_clock;

namespace {

// Bytes now held through operator new, and the highest that sum has been since heapPeak was last
// set. Only the sizes asked for count, not the headers, and memory taken straight from malloc is
// not seen.
std::atomic<std::size_t> heapNow{0}, heapPeak{0};

}  // namespace

// Every allocation is counted with its size in front of it.
void* operator new(std::size_t size)
{
    // The header takes a whole max_align_t, though the size needs less, so that the pointer given
    // out keeps malloc's alignment. With a 32-byte max_align_t, a request for 100 bytes takes 132
    // and the caller gets the address 32 further on.
    auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (!block)
        throw std::bad_alloc();
    *block = size;
    const std::size_t now = heapNow += size;
    // Raises the peak without a lock. A failed exchange loads the current value into peak, so the
    // loop ends when this thread has stored now or another has stored as much or more.
    for (std::size_t peak = heapPeak; now > peak && !heapPeak.compare_exchange_weak(peak, now);) {
    }
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void operator delete(void* pointer) noexcept
{
    if (!pointer)
        return;
    // Steps back to the address malloc gave, which is the one free must get, and reads the size
    // from there.
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - sizeof(std::max_align_t));
    heapNow -= *block;
    std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    // The compiler may call this form instead, so it too must undo the header; the size stored
    // there serves.
    operator delete(pointer);
}

namespace {

// Where each fixture's zlib streams lie: the whole file (gzip), one stream after a header, or
// RetroArch's chunks, each after its length.
enum class Streams { Gzip, AfterFceuxHeader, RzipChunks };

struct Case {
    const char* file;
    const char* game;
    Streams streams;
};

constexpr Case cases[] = {
    {"fceux.fc0", "Nes4", Streams::AfterFceuxHeader},
    {"mednafen-nes.mc0", "Nes4", Streams::Gzip},
    {"mednafen-snes.mca", "Snes2", Streams::Gzip},
    {"mednafen-snes-faust.mca", "Snes2", Streams::Gzip},
    {"retroarch-nestopia.state", "Nes4", Streams::RzipChunks},
    {"retroarch-bsnes-mercury.state", "Snes2", Streams::RzipChunks},
};

// Inflates one stream in a single call, so the output has to fit the 1 MiB buffer, which is then
// cut to the bytes that came out. windowBits picks the wrapper: 15 for zlib, 31 (15 + 16) for
// gzip.
std::vector<Byte> inflateAll(const Byte* data, std::size_t size, int windowBits)
{
    z_stream stream{};
    inflateInit2(&stream, windowBits);
    std::vector<Byte> out(1 << 20);
    stream.next_in = const_cast<Byte*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

std::vector<Byte> deflateAll(const std::vector<Byte>& data, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::vector<Byte> out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<Byte*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

void writeSafely(const std::string& path, const std::vector<Byte>& bytes)
{
    // In the same folder as the target, since rename replaces a file in one step only within one
    // file system.
    const std::string temporary = path + ".floor";
    const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The order matters: the data is flushed before the rename, so that a crash leaves the old
    // file or the whole new one. A failed step aborts, as its time would count for a save that
    // never took place.
    if (file < 0 || ::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fdatasync(file) != 0 || ::close(file) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0)
        std::abort();
    // The new name is an entry in the folder, and is sure to last through a crash only once the
    // folder is flushed.
    const int folder = ::open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(folder);
    ::close(folder);
}

std::vector<Byte> readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Inflates and deflates every stream of the file, and writes the result as the save does.
void floorJob(const std::string& path, Streams streams)
{
    const std::vector<Byte> file = readWhole(path);
    std::vector<Byte> result;
    switch (streams) {
    case Streams::Gzip:
        result = deflateAll(inflateAll(file.data(), file.size(), 31), 31);
        break;
    case Streams::AfterFceuxHeader:
        result.assign(file.begin(), file.begin() + 16);
        for (const Byte b : deflateAll(inflateAll(file.data() + 16, file.size() - 16, 15), 15))
            result.push_back(b);
        break;
    case Streams::RzipChunks:
        result.assign(file.begin(), file.begin() + 20);
        // Each chunk is a four-byte length, low byte first, then that many packed bytes: 34 12 00
        // 00 in hex means 4660. The top byte is widened before its shift, as 0x80 << 24 would not
        // fit an int.
        for (std::size_t at = 20; at + 4 <= file.size();) {
            const std::size_t size = file[at] | file[at + 1] << 8 | file[at + 2] << 16 | std::size_t{file[at + 3]} << 24;
            const std::vector<Byte> packed = deflateAll(inflateAll(file.data() + at + 4, size, 15), 15);
            // Packing anew may give another length, so the new one is written, not the one read.
            for (int k = 0; k < 4; ++k)
                result.push_back(static_cast<Byte>(packed.size() >> (8 * k)));
            result.insert(result.end(), packed.begin(), packed.end());
            at += 4 + size;
        }
        break;
    }
    writeSafely(path, result);
}

// Takes the element at half the count: the 21st of 41, and the upper of the two middle ones for an
// even count. values must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double microseconds(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: container_bench FOLDER [ROUNDS]\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "container-bench";
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 41;
    std::filesystem::create_directories(folder);
    std::printf("%-30s %10s %10s %7s %12s %12s %6s\n", "state", "editor us", "floor us", "ratio",
                "peak bytes", "uncompressed", "peak x");
    for (const Case& c : cases) {
        const std::vector<Byte> original = testing::fixtureBytes(c.file);
        const std::string editorPath = (folder / c.file).string();
        // Each job has its own copy, because floorJob rewrites its file in each round and reads
        // the result in the next.
        const std::string floorPath = editorPath + ".copy";
        testing::writeFile(editorPath, original);
        testing::writeFile(floorPath, original);
        const EditorDefinition& game = gameEditor(c.game);
        const std::size_t uncompressed = decodeContainer(original).content.size();

        std::vector<double> editorTimes, floorTimes;
        std::size_t peak = 0;
        for (int round = 0; round < rounds; ++round) {
            auto editor = [&] {
                EditorState state(game);
                // The peak restarts from what is held once the EditorState is made, so the
                // difference counts only what arming, load and save add to that.
                const std::size_t before = heapNow;
                heapPeak = before;
                if (state.load(editorPath).kind != Outcome::Kind::Done)
                    std::abort();
                testing::armEverything(state);
                if (state.save().kind != Outcome::Kind::Done)
                    std::abort();
                peak = std::max(peak, heapPeak - before);
            };
            auto floor = [&] { floorJob(floorPath, c.streams); };
            // Alternate the order, so that neither always runs on a warmed cache.
            if (round % 2) {
                editorTimes.push_back(microseconds(editor));
                floorTimes.push_back(microseconds(floor));
            } else {
                floorTimes.push_back(microseconds(floor));
                editorTimes.push_back(microseconds(editor));
            }
        }
        const double editor = median(editorTimes), floor = median(floorTimes);
        std::printf("%-30s %10.0f %10.0f %6.2fx %12zu %12zu %5.2fx\n", c.file, editor, floor, editor / floor,
                    peak, uncompressed, double(peak) / double(uncompressed));
    }
    std::filesystem::remove_all(folder);
}
