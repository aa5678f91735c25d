// States made to break the formats' readers: lengths that claim more than the file holds, streams
// that inflate without end, versions and blocks no emulator writes, and bytes around the state that
// a rewrite must keep. Each is refused with a message naming the file, or saved with every other
// byte kept, and never read as a plain array of bytes.

#include "core/editor_state.h"
#include "core/formats/container_state.h"
#include "core/formats/zlib_data.h"
#include "games/game_editors.h"
#include "tests/fixture_states.h"
#include "tests/test_files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace korvalla {
namespace {

using testing::Bytes;
using testing::TempDir;
using testing::fixtureBytes;
using testing::readFile;
using testing::writeFile;

// Reads four bytes as a little-endian number, so F0 FF FF FF gives 0xFFFFFFF0 (4294967280). There
// is no bounds check: `at` + 3 must lie inside the bytes.
std::uint32_t get32(const Bytes& bytes, std::size_t at)
{
    // The top byte is widened to an unsigned type before its shift, because a Byte is promoted to
    // a signed int, and shifting one of 0x80 or more by 24 would run into the sign bit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The counterpart of get32, overwriting four bytes in place without growing the vector. It takes
// 64 bits so that a size() can be passed as it is; only the low 32 bits are written.
void put32(Bytes& bytes, std::size_t at, std::uint64_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + static_cast<std::size_t>(k)] = static_cast<Byte>(value >> (8 * k));
}

Bytes gunzip(const Bytes& file)
{
    // Only the bytes of the result are kept, so a fixture that failed to inflate would show up in
    // the caller's expectations and not here.
    return inflated(file, Wrapping::Gzip, 64 << 20).bytes;
}

Bytes gzip(const Bytes& state)
{
    return deflated(state, Wrapping::Gzip, Z_DEFAULT_COMPRESSION);
}

// The data of all the chunks of RetroArch's RZIP.
Bytes unrzip(const Bytes& file)
{
    Bytes data;
    // The chunks start after a 20-byte header. Each is a four-byte compressed length followed by
    // that many bytes of zlib data, so the next one lies 4 + packed bytes further on. The loop
    // expects a whole fixture and must not be given a crafted file or one with bytes after its
    // last chunk.
    for (std::size_t at = 20; at < file.size();) {
        const std::size_t packed = get32(file, at);
        const Bytes chunk = inflated(std::span<const Byte>(file).subspan(at + 4, packed), Wrapping::Zlib, 1 << 20).bytes;
        data.insert(data.end(), chunk.begin(), chunk.end());
        at += 4 + packed;
    }
    return data;
}

// Where `what` first occurs in `bytes` from `from` on.
std::size_t find(const Bytes& bytes, const std::string& what, std::size_t from = 0)
{
    const auto at = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), what.begin(), what.end());
    EXPECT_NE(at, bytes.end()) << "no " << what;
    return static_cast<std::size_t>(at - bytes.begin());
}

// `bytes` with the `size` bytes of a part's data at `at` made `data`, and the lengths at `lengths`
// (the part's own, and those of the parts and the header around it) changed by as much.
Bytes withPartData(Bytes bytes, std::size_t at, std::size_t size, const Bytes& data,
                   std::initializer_list<std::size_t> lengths)
{
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), data.begin(), data.end());
    for (const std::size_t length : lengths)
        put32(bytes, length, get32(bytes, length) + data.size() - size);
    return bytes;
}

// As withPartData(), the data cut at its end or lengthened there with zeros to `newSize`.
Bytes withPartResized(const Bytes& bytes, std::size_t at, std::size_t size, std::size_t newSize,
                      std::initializer_list<std::size_t> lengths)
{
    Bytes data(bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + std::min(size, newSize)));
    data.resize(newSize, 0);
    return withPartData(bytes, at, size, data, lengths);
}

// `data` in RetroArch's RZIP, in chunks of 128 KiB as RetroArch writes them.
Bytes inRzip(const Bytes& data)
{
    constexpr std::size_t chunkSize = 128 << 10;
    Bytes file{'#', 'R', 'Z', 'I', 'P', 'v', 1, '#', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put32(file, 8, chunkSize);
    put32(file, 12, data.size());
    for (std::size_t at = 0; at < data.size(); at += chunkSize) {
        const Bytes packed = deflated(std::span<const Byte>(data).subspan(at, std::min(chunkSize, data.size() - at)),
                                      Wrapping::Zlib, Z_DEFAULT_COMPRESSION);
        file.resize(file.size() + 4);
        put32(file, file.size() - 4, packed.size());
        file.insert(file.end(), packed.begin(), packed.end());
    }
    return file;
}

// The bsnes-mercury state inside the RetroArch fixture's "MEM " block.
Bytes bsnesCoreState()
{
    const Bytes blocks = unrzip(fixtureBytes("retroarch-bsnes-mercury.state"));
    // The inflated data opens with the eight bytes of "RASTATE" and its version, then the block's
    // tag at 8, its length at 12 and its contents from 16. This holds only while "MEM " is the
    // first block of the fixture.
    return Bytes(blocks.begin() + 16, blocks.begin() + 16 + get32(blocks, 12));
}

// Builds an inflated RetroArch state from the given core states, one "MEM " block for each and an
// "END " block last. The result has no RZIP layer, so the tests that use it reach the block reader
// without any decompression.
Bytes inRastate(const std::vector<Bytes>& memBlocks)
{
    Bytes blocks{'R', 'A', 'S', 'T', 'A', 'T', 'E', 1};
    for (const Bytes& core : memBlocks) {
        blocks.insert(blocks.end(), {'M', 'E', 'M', ' ', 0, 0, 0, 0});
        // Fills in the length left as zeros in the tag just added. It is the length of the core
        // state alone, without the padding that follows.
        put32(blocks, blocks.size() - 4, core.size());
        blocks.insert(blocks.end(), core.begin(), core.end());
        // Pads with zeros to the next multiple of eight, where the next tag starts. A first core
        // state of 13 bytes ends at 8 + 8 + 13 = 29 and is padded to 32; a size that is already a
        // multiple of eight stays as it is.
        blocks.resize((blocks.size() + 7) & ~std::size_t{7}, 0);
    }
    // This last block has a tag and a zero length but no contents, so it is exactly the eight
    // bytes that RastateWithoutItsEnd takes off again.
    blocks.insert(blocks.end(), {'E', 'N', 'D', ' ', 0, 0, 0, 0});
    return blocks;
}

// FCEUX's state with its body stored as it is, as FCEUX writes it with compression off.
Bytes uncompressedFceux()
{
    const Bytes file = fixtureBytes("fceux.fc0");
    // The header is 16 bytes long and holds the compressed length at 12; the zlib data follows it
    // directly.
    const Bytes body = inflated(std::span<const Byte>(file).subspan(16, get32(file, 12)), Wrapping::Zlib, 1 << 20).bytes;
    Bytes result = body;
    result.insert(result.begin(), file.begin(), file.begin() + 16);
    // 0xFFFFFFFF in place of a compressed length marks the body as stored. The body's size at 4
    // needs no change, since it already counts the inflated bytes.
    put32(result, 12, 0xFFFFFFFF);
    return result;
}

// Where the section named `name` of an inflated Mednafen state begins: its name of 32 bytes, its
// length, then its records.
std::size_t mednafenSectionAt(const Bytes& state, const std::string& name)
{
    const std::size_t preview = std::size_t{get32(state, 24)} * get32(state, 28) * 3;
    for (std::size_t at = 32 + preview; at < state.size(); at += 36 + get32(state, at + 32))
        if (std::string(reinterpret_cast<const char*>(&state[at])) == name)
            return at;
    ADD_FAILURE() << "the Mednafen state has no " << name << " section";
    return 0;
}

// Mednafen's NES state, inflated, with the section `section` of the state `file` added after its own.
Bytes mednafenNesWithASectionOf(const char* file, const std::string& section)
{
    Bytes state = gunzip(fixtureBytes("mednafen-nes.mc0"));
    const Bytes other = gunzip(fixtureBytes(file));
    const std::size_t at = mednafenSectionAt(other, section);
    state.insert(state.end(), other.begin() + static_cast<std::ptrdiff_t>(at),
                 other.begin() + static_cast<std::ptrdiff_t>(at + 36 + get32(other, at + 32)));
    put32(state, 20, state.size());
    return state;
}

// Mednafen's state `file`, inflated, with the data of the record `record` of its section `section`
// made `size` bytes long.
Bytes mednafenWithARecordOf(const char* file, const std::string& section, const std::string& record, std::size_t size)
{
    const Bytes state = gunzip(fixtureBytes(file));
    const std::size_t at = mednafenSectionAt(state, section);
    const std::size_t length = find(state, static_cast<char>(record.size()) + record, at + 36) + 1 + record.size();
    return withPartResized(state, length + 4, get32(state, length), size, {20, at + 32, length});
}

// Mednafen's NES state, inflated, made `size` bytes long by a section of zeros at its end.
Bytes mednafenNesOf(std::size_t size)
{
    Bytes state = gunzip(fixtureBytes("mednafen-nes.mc0"));
    const std::size_t at = state.size();
    state.resize(size, 0);
    std::copy_n("PAD", 3, state.begin() + static_cast<std::ptrdiff_t>(at));
    put32(state, at + 32, size - at - 36);
    put32(state, 20, size);
    return state;
}

// Mednafen's NES state, inflated, whose CPU section ends in the first three bytes of a record: the
// length of its name (1), the name ("A") and one byte of the record's length. The section's length
// and the state's count them, so only the record's own header is cut short, and the bytes after it
// are the next section's.
Bytes mednafenWithARecordCutShortInItsHeader()
{
    Bytes state = gunzip(fixtureBytes("mednafen-nes.mc0"));
    const std::size_t at = mednafenSectionAt(state, "CPU");
    const std::size_t end = at + 36 + get32(state, at + 32);
    state.insert(state.begin() + static_cast<std::ptrdiff_t>(end), {1, 'A', 0});
    put32(state, at + 32, get32(state, at + 32) + 3);
    put32(state, 20, state.size());
    return state;
}

// snes9x's state, inflated, cut where its "RAM" block would end but for its last `missing` bytes:
// the block's length says 131072, and the state ends sooner.
Bytes snes9xWithItsWorkRamShortBy(std::size_t missing)
{
    Bytes state = gunzip(fixtureBytes("snes9x.000"));
    const std::string ram = "RAM:131072:";
    const auto at = static_cast<std::size_t>(std::search(state.begin(), state.end(), ram.begin(), ram.end()) - state.begin());
    state.resize(at + ram.size() + 131072 - missing);
    return state;
}

// Mednafen's SNES state (its "snes" module, bsnes inside), inflated, with bsnes's own
// serialisation version at `version`.
Bytes mednafenBsnesOfVersion(std::uint32_t version)
{
    Bytes state = gunzip(fixtureBytes("mednafen-snes.mca"));
    const std::string signature = "BST1";
    const auto at = static_cast<std::size_t>(
        std::search(state.begin(), state.end(), signature.begin(), signature.end()) - state.begin());
    put32(state, at + 4, version);
    return state;
}

// The first `size` bytes of a fixture: a state cut short inside its header.
Bytes fixtureStart(const char* file, std::size_t size, bool inflate = false)
{
    Bytes bytes = inflate ? gunzip(fixtureBytes(file)) : fixtureBytes(file);
    bytes.resize(size);
    return bytes;
}

// The length is given because the constructor that takes only a literal would stop at the zero
// byte and leave three characters, which could also match the start of a longer name.
const std::string ramChunk("RAM\0", 4);

// An FCEUX body (here FCEUmm's state, or FCEUX's stored as it is, the body from byte 16 on, its CPU
// section first) with the work RAM chunk made `size` bytes long.
Bytes fceuWithAWorkRamOf(const Bytes& state, std::size_t size)
{
    const std::size_t ram = find(state, ramChunk);
    return withPartResized(state, ram + 8, get32(state, ram + 4), size, {4, 17, ram + 4});
}

// Nestopia's state with the data of its work RAM chunk (the byte that says how it is packed, then
// the RAM) made `data`.
Bytes nestopiaWithWorkRamData(const Bytes& data)
{
    const Bytes state = fixtureBytes("nestopia-core.nst");
    const std::size_t cpu = find(state, std::string("CPU\0", 4)), ram = find(state, ramChunk, cpu);
    return withPartData(state, ram + 8, get32(state, ram + 4), data, {4, cpu + 4, ram + 4});
}

// Nestopia's work RAM chunk data for the fixture's RAM cut or lengthened with zeros to `size`,
// stored (`packing` 0) or zlib-compressed (1).
Bytes nestopiaWorkRam(Byte packing, std::size_t size)
{
    const Bytes state = fixtureBytes("nestopia-core.nst");
    const std::size_t ram = find(state, ramChunk, find(state, std::string("CPU\0", 4))) + 9;
    Bytes data(state.begin() + static_cast<std::ptrdiff_t>(ram), state.begin() + static_cast<std::ptrdiff_t>(ram + 0x800));
    data.resize(size, 0);
    if (packing == 1)
        data = deflated(data, Wrapping::Zlib, Z_BEST_COMPRESSION);
    data.insert(data.begin(), packing);
    return data;
}

// One refusal to check. The bytes come from a function, so fixtures are read while the test runs
// and not while the program's globals are being set up.
struct Crafted {
    const char* name;
    const char* game;
    std::function<Bytes()> bytes;
    const char* refusal;  // what the message says after the file's quoted name
};

// GoogleTest finds this through the type's namespace and prints the name for a parameter, where it
// would otherwise dump the struct's raw bytes. It has to stay in the same namespace as Crafted.
void PrintTo(const Crafted& c, std::ostream* out) { *out << c.name; }

const Crafted craftedStates[] = {
    {"FceuxClaimingA4GiBBody", "Nes1",
     [] { Bytes b = fixtureBytes("fceux.fc0"); put32(b, 4, 0xFFFFFFF0); return b; },
     "is a damaged FCEUX state: its header gives a body of 4294967280 bytes, more than a state holds."},
    {"UncompressedFceuxCutShort", "Nes1",
     [] { Bytes b = uncompressedFceux(); b.resize(b.size() - 100); return b; },
     "is a damaged FCEUX state: the file ends early."},
    {"UncompressedFceuxWithItsRamChunkCut", "Nes1",
     [] { Bytes b = uncompressedFceux(); put32(b, 4, get32(b, 4) - 3000); return b; },
     "is a damaged FCEUX state: a"},
    {"RzipChunkOfFFFFFFFF", "Snes2",
     [] { Bytes b = fixtureBytes("retroarch-bsnes-mercury.state"); put32(b, 8, 0xFFFFFFFF); return b; },
     "is a damaged RetroArch state: its header is corrupt."},
    {"RzipTotalOf4GiB", "Snes2",
     [] { Bytes b = fixtureBytes("retroarch-bsnes-mercury.state"); put32(b, 12, 0); put32(b, 16, 1); return b; },
     "is a damaged RetroArch state: its header gives a size of 4294967296 bytes, more than a state holds."},
    {"RzipCompressedLengthOfFFFFFFFF", "Snes2",
     [] { Bytes b = fixtureBytes("retroarch-bsnes-mercury.state"); put32(b, 20, 0xFFFFFFFF); return b; },
     "is a damaged RetroArch state: the compressed data ends early."},
    {"GzipBomb", "Nes1",
     [] { Bytes s = gunzip(fixtureBytes("mednafen-nes.mc0")); s.resize(17 << 20, 0); put32(s, 20, s.size()); return gzip(s); },
     "is a damaged compressed save state: it inflates to more than a save state holds."},
    {"GzipStartWithAFlippedBit", "Nes1",
     [] { Bytes b = fixtureBytes("mednafen-nes.mc0"); b[10] ^= 0x04; return b; },
     "is a damaged compressed save state: the gzip data is cut short or corrupt."},
    {"GzipFlagsWithAFlippedBit", "Nes1",
     [] { Bytes b = fixtureBytes("mednafen-nes.mc0"); b[3] ^= 0x10; return b; },
     "is a damaged compressed save state: the gzip data is cut short or corrupt."},
    {"GzipOfSomethingElse", "Nes1",
     [] { return gzip(Bytes(4096, 0x41)); },
     "is a gzip file that holds no save state this program reads."},
    {"MednafenWithTwoWorkRams", "Nes1", [] { return gzip(mednafenNesWithASectionOf("mednafen-nes.mc0", "CPU")); },
     "is a damaged Mednafen state: it holds two CPU sections."},
    // The header's numbers are read only where the file holds all four bytes of each: here the
    // length, of which the file ends after two.
    {"MednafenCutInsideItsHeadersLength", "Nes1", [] { return fixtureStart("mednafen-nes.mc0", 22, true); },
     "is a damaged Mednafen state: its header is cut short."},
    {"NestopiaCutInsideItsHeadersLength", "Nes1", [] { return fixtureStart("nestopia-core.nst", 6); },
     "is a damaged Nestopia state: its header is cut short."},
    // A part's header is read only where its list holds the whole of it.
    {"MednafenWithARecordCutShortInItsHeader", "Nes1", [] { return gzip(mednafenWithARecordCutShortInItsHeader()); },
     "is a damaged Mednafen state: a record is cut short."},
    {"RastateWithTwoCoreStates", "Snes2",
     [] { return inRastate({bsnesCoreState(), bsnesCoreState()}); },
     "is a damaged RetroArch state: it holds two core states."},
    {"RastateWithoutItsEnd", "Snes2",
     [] { Bytes b = inRastate({bsnesCoreState()}); b.resize(b.size() - 8); return b; },
     "is a damaged RetroArch state: a block is cut short."},
    {"FceummOneByteLonger", "Nes1",
     [] { Bytes b = fixtureBytes("fceumm-core.fcs"); b.push_back(0); return b; },
     "is a damaged FCEUmm state: its length does not match its header."},
    {"FceummWithAWorkRamPastItsSection", "Nes1",
     [] { Bytes b = fixtureBytes("fceumm-core.fcs"); b[std::search(b.begin(), b.end(), ramChunk.begin(), ramChunk.end()) - b.begin() + 5] = 0x07; return b; },
     "is a damaged FCEUmm state: a chunk is cut short."},
    {"Snes9xWithABlockLengthThatIsNoNumber", "Snes2",
     [] { Bytes s = gunzip(fixtureBytes("snes9x.000")); s[18] = 'x'; return s; },
     "is a damaged snes9x state: a block has no length where it should."},
    {"Snes9xWhoseWorkRamIsTheWrongSize", "Snes2",
     [] {
         Bytes s = gunzip(fixtureBytes("snes9x.000"));
         const std::string ram = "RAM:131072:", fil = "FIL:032768:";
         std::copy_n("XAM", 3, std::search(s.begin(), s.end(), ram.begin(), ram.end()));
         std::copy_n("RAM", 3, std::search(s.begin(), s.end(), fil.begin(), fil.end()));
         return gzip(s);
     },
     "is a damaged snes9x state: its work RAM has the wrong size."},
    {"Snes9xWithItsWorkRamCut", "Snes2",
     [] { Bytes s = gunzip(fixtureBytes("snes9x.000")); s.resize(s.size() / 2); return s; },
     "is a damaged snes9x state: a block is cut short."},
    // A part's data must end inside the state, short of it by less than a part's header too.
    {"Snes9xWhoseWorkRamIs2BytesShort", "Snes2", [] { return gzip(snes9xWithItsWorkRamShortBy(2)); },
     "is a damaged snes9x state: a block is cut short."},
    {"BsnesCutBy1KiB", "Snes2",
     [] { Bytes b = bsnesCoreState(); b.resize(b.size() - 1024); return inRastate({b}); },
     "is a bsnes-mercury state whose work RAM cannot be placed"},
    {"BsnesCutBy2KiB", "Snes2",
     [] { Bytes b = bsnesCoreState(); b.resize(b.size() - 2048); return inRastate({b}); },
     "is a bsnes-mercury state whose work RAM cannot be placed"},
    {"BsnesLengthenedBy2KiB", "Snes2",
     [] { Bytes b = bsnesCoreState(); b.resize(b.size() + 2048, 0); return inRastate({b}); },
     "is a bsnes-mercury state whose work RAM cannot be placed"},
    {"BsnesLengthenedBy6KiB", "Snes2",
     [] { Bytes b = bsnesCoreState(); b.resize(b.size() + 6144, 0); return inRastate({b}); },
     "is a bsnes-mercury state whose work RAM cannot be placed"},
    {"FceuxWhoseBodyInflatesToAByteLessThanItsHeaderSays", "Nes1",
     [] { Bytes b = fixtureBytes("fceux.fc0"); put32(b, 4, get32(b, 4) + 1); return b; },
     "is a damaged FCEUX state: the compressed data is corrupt."},
    // A work RAM chunk of another size than the NES's 2 KiB would put edits outside it, or leave
    // some of it out.
    {"UncompressedFceuxWithAWorkRamAByteShort", "Nes1", [] { return fceuWithAWorkRamOf(uncompressedFceux(), 0x7FF); },
     "is a damaged FCEUX state: its work RAM has the wrong size."},
    {"FceummWithAWorkRamAByteLong", "Nes1", [] { return fceuWithAWorkRamOf(fixtureBytes("fceumm-core.fcs"), 0x801); },
     "is a damaged FCEUmm state: its work RAM has the wrong size."},
    {"MednafenCutInsideItsHeadersLengthByAByte", "Nes1", [] { return fixtureStart("mednafen-nes.mc0", 23, true); },
     "is a damaged Mednafen state: its header is cut short."},
    {"MednafenShorterThanItsHeaderSays", "Nes1",
     [] { Bytes s = gunzip(fixtureBytes("mednafen-nes.mc0")); put32(s, 20, s.size() + 1); return gzip(s); },
     "is a damaged Mednafen state: its length does not match its header."},
    {"MednafenWithAPreviewLargerThanItself", "Nes1",
     [] { Bytes s = gunzip(fixtureBytes("mednafen-nes.mc0")); put32(s, 24, 0x10000); put32(s, 28, 0x10000); return gzip(s); },
     "is a damaged Mednafen state: its preview picture is cut short."},
    {"MednafenWithAnNesAndAnSnesWorkRam", "Nes1", [] { return gzip(mednafenNesWithASectionOf("mednafen-snes-faust.mca", "SNES")); },
     "is a damaged Mednafen state: it holds two work RAMs."},
    {"MednafenWithAnNesWorkRamAndABsnesState", "Nes1", [] { return gzip(mednafenNesWithASectionOf("mednafen-snes.mca", "DATA")); },
     "is a damaged Mednafen state: it holds two work RAMs."},
    {"MednafenNesWorkRamAByteShort", "Nes1", [] { return gzip(mednafenWithARecordOf("mednafen-nes.mc0", "CPU", "RAM", 0x7FF)); },
     "is a damaged Mednafen state: its work RAM has the wrong size."},
    {"MednafenNesWorkRamAByteLong", "Nes1", [] { return gzip(mednafenWithARecordOf("mednafen-nes.mc0", "CPU", "RAM", 0x801)); },
     "is a damaged Mednafen state: its work RAM has the wrong size."},
    {"MednafenSnesWorkRamAByteLong", "Snes2",
     [] { return gzip(mednafenWithARecordOf("mednafen-snes-faust.mca", "SNES", "WRAM", 0x20001)); },
     "is a damaged Mednafen state: its work RAM has the wrong size."},
    // bsnes's work RAM lies 524 bytes into its state; here the state ends a byte before the RAM does.
    {"MednafenBsnesStateEndingInsideItsWorkRam", "Snes2",
     [] { return gzip(mednafenWithARecordOf("mednafen-snes.mca", "DATA", "OmniCat", 524 + 0x20000 - 1)); },
     "is a damaged Mednafen state: its work RAM is cut short."},
    {"GzipOfAStateAByteLongerThanAnyState", "Nes1", [] { return gzip(mednafenNesOf((16 << 20) + 1)); },
     "is a damaged compressed save state: it inflates to more than a save state holds."},
    {"NestopiaShorterThanItsHeaderSays", "Nes1",
     [] { Bytes b = fixtureBytes("nestopia-core.nst"); put32(b, 4, get32(b, 4) + 1); return b; },
     "is a damaged Nestopia state: the file ends early."},
    {"NestopiaWithAStoredWorkRamAByteShort", "Nes1", [] { return nestopiaWithWorkRamData(nestopiaWorkRam(0, 0x7FF)); },
     "is a damaged Nestopia state: its work RAM has the wrong size."},
    {"NestopiaWithAStoredWorkRamAByteLong", "Nes1", [] { return nestopiaWithWorkRamData(nestopiaWorkRam(0, 0x801)); },
     "is a damaged Nestopia state: its work RAM has the wrong size."},
    {"NestopiaWithACompressedWorkRamAByteShort", "Nes1", [] { return nestopiaWithWorkRamData(nestopiaWorkRam(1, 0x7FF)); },
     "is a damaged Nestopia state: its work RAM is corrupt."},
    {"NestopiaWithAWorkRamPackedInAnUnknownWay", "Nes1",
     [] { Bytes data = nestopiaWorkRam(0, 0x800); data[0] = 2; return nestopiaWithWorkRamData(data); },
     "is a damaged Nestopia state: its work RAM is packed in an unknown way."},
    {"Snes9xWithoutTheLineBreakAfterItsVersion", "Snes2",
     [] { Bytes s = gunzip(fixtureBytes("snes9x.000")); s[13] = ' '; return gzip(s); },
     "is a damaged snes9x state: its header is cut short."},
    {"Snes9xWithALetterInItsVersion", "Snes2",
     [] { Bytes s = gunzip(fixtureBytes("snes9x.000")); s[12] = 'x'; return gzip(s); },
     "is a damaged snes9x state: its header is corrupt."},
    // The first block's length is "NAM:000008:", from byte 14 on.
    {"Snes9xWithABlockLengthWithoutTheColonBeforeIt", "Snes2",
     [] { Bytes s = gunzip(fixtureBytes("snes9x.000")); s[17] = 'x'; return gzip(s); },
     "is a damaged snes9x state: a block has no length where it should."},
    {"Snes9xWithABlockLengthWithoutTheColonAfterIt", "Snes2",
     [] { Bytes s = gunzip(fixtureBytes("snes9x.000")); s[24] = 'x'; return gzip(s); },
     "is a damaged snes9x state: a block has no length where it should."},
    {"RzipChunkOf0Bytes", "Snes2",
     [] { Bytes b = fixtureBytes("retroarch-bsnes-mercury.state"); put32(b, 8, 0); return b; },
     "is a damaged RetroArch state: its header is corrupt."},
    // A chunk that inflates to nothing ends the data, a byte short of the total the header gives.
    {"RzipWithAnEmptyChunkBeforeItsTotal", "Snes2",
     [] {
         Bytes b = fixtureBytes("retroarch-bsnes-mercury.state");
         put32(b, 12, get32(b, 12) + 1);
         const Bytes empty = deflated({}, Wrapping::Zlib, Z_DEFAULT_COMPRESSION);
         b.resize(b.size() + 4);
         put32(b, b.size() - 4, empty.size());
         b.insert(b.end(), empty.begin(), empty.end());
         return b;
     },
     "is a damaged RetroArch state: its length does not match its header."},
    {"RzipWhoseChunkEndsAByteAfterTheFile", "Nes1",
     [] { Bytes b = inRzip(fixtureBytes("fceumm-core.fcs")); put32(b, 20, get32(b, 20) + 1); return b; },
     "is a damaged RetroArch state: the compressed data ends early."},
};

class CraftedState : public ::testing::TestWithParam<Crafted> {};

TEST_P(CraftedState, IsRefusedWithItsCauseAndLeftAsItWas)
{
    const Crafted& c = GetParam();
    TempDir dir;
    // Every format is written under this one name, so the extension cannot tell the program which
    // format it has.
    const std::string path = dir.file("crafted.state");
    const Bytes bytes = c.bytes();
    writeFile(path, bytes);
    EditorState state(gameEditor(c.game));
    const Outcome loaded = state.load(path);
    EXPECT_EQ(loaded.kind, Outcome::Kind::Failed);
    // Searching backwards from position 0 can match only at position 0, which makes this a test of
    // how the message starts. The quoted path must come first, then the entry's refusal; whatever
    // follows is left open.
    EXPECT_EQ(loaded.message.rfind("\"" + path + "\" " + c.refusal, 0), 0u) << loaded.message;
    EXPECT_TRUE(state.currentPath().empty());
    // The refused load left no path, so a save has nowhere to write and is skipped. Comparing the
    // file afterwards shows that neither call touched it.
    EXPECT_EQ(state.save().kind, Outcome::Kind::Skipped);
    EXPECT_TRUE(readFile(path) == bytes);
}

INSTANTIATE_TEST_SUITE_P(Formats, CraftedState, ::testing::ValuesIn(craftedStates),
                         [](const auto& info) { return std::string(info.param.name); });

struct OfUnknownVersion {
    const char* name;
    const char* game;
    std::function<Bytes()> bytes;
    const char* state;  // which state and version the refusal names: "an FCEUX state of version 0"
};

void PrintTo(const OfUnknownVersion& c, std::ostream* out) { *out << c.name; }

// Versions that no emulator wrote when this program was, in every format and in every layer that
// has one of its own: each may hold its work RAM elsewhere, so it is refused, never guessed at.
const OfUnknownVersion unknownVersions[] = {
    {"FceuxOfVersion0", "Nes1",
     [] { Bytes b = fixtureBytes("fceux.fc0"); put32(b, 8, 0); return b; },
     "an FCEUX state of version 0"},
    {"FceuxOfVersionFFFFFFFF", "Nes1",
     [] { Bytes b = fixtureBytes("fceux.fc0"); put32(b, 8, 0xFFFFFFFF); return b; },
     "an FCEUX state of version 4294967295"},
    {"MednafenOfVersionFFFFFFFF", "Nes1",
     [] { Bytes s = gunzip(fixtureBytes("mednafen-nes.mc0")); put32(s, 16, 0xFFFFFFFF); return gzip(s); },
     "a Mednafen state of version 0xFFFFFFFF"},
    // Mednafen 2.0, past the 1.x that this program knows.
    {"MednafenOfVersion2", "Nes1",
     [] { Bytes s = gunzip(fixtureBytes("mednafen-nes.mc0")); put32(s, 16, 0x00200000); return gzip(s); },
     "a Mednafen state of version 0x00200000"},
    {"MednafenBsnesOfVersion5", "Snes2", [] { return gzip(mednafenBsnesOfVersion(5)); },
     "a Mednafen SNES state of version 5"},
    {"FceummOfVersion0", "Nes1",
     [] { Bytes b = fixtureBytes("fceumm-core.fcs"); put32(b, 8, 0); return b; },
     "an FCEUmm state of version 0"},
    {"FceummOfVersion9900", "Nes1",
     [] { Bytes b = fixtureBytes("fceumm-core.fcs"); put32(b, 8, 9900); return b; },
     "an FCEUmm state of version 9900"},
    // Mednafen 0.8, before the form of state that this program reads.
    {"MednafenOfVersion0_8", "Nes1",
     [] { Bytes s = gunzip(fixtureBytes("mednafen-nes.mc0")); put32(s, 16, 0x00080000); return gzip(s); },
     "a Mednafen state of version 0x00080000"},
    // Mednafen's versions read as decimal digits, so one with the hexadecimal digit A is no version.
    {"MednafenOfAVersionWithTheDigitA", "Nes1",
     [] { Bytes s = gunzip(fixtureBytes("mednafen-nes.mc0")); put32(s, 16, 0x0010A000); return gzip(s); },
     "a Mednafen state of version 0x0010A000"},
    // snes9x before 1.5.
    {"Snes9xOfVersion5", "Snes2",
     [] { Bytes s = gunzip(fixtureBytes("snes9x.000")); s[11] = '0'; s[12] = '5'; return gzip(s); },
     "a snes9x state of version 5"},
    {"Snes9xOfVersion13", "Snes2",
     [] { Bytes s = gunzip(fixtureBytes("snes9x.000")); s[12] = '3'; return gzip(s); },
     "a snes9x state of version 13"},
    {"RastateOfVersion2", "Snes2",
     [] { Bytes b = inRastate({bsnesCoreState()}); b[7] = 2; return b; },
     "a RetroArch state of version 2"},
    {"BsnesMercuryOfVersion28", "Snes2",
     [] { Bytes b = bsnesCoreState(); put32(b, 4, 28); return inRastate({b}); },
     "a bsnes-mercury state of version 28"},
};

class UnknownVersion : public ::testing::TestWithParam<OfUnknownVersion> {};

TEST_P(UnknownVersion, IsRefusedByItsVersionAndNothingIsWritten)
{
    const OfUnknownVersion& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("unknown.state");
    const Bytes bytes = c.bytes();
    writeFile(path, bytes);
    EditorState state(gameEditor(c.game));
    const Outcome loaded = state.load(path);
    EXPECT_EQ(loaded.kind, Outcome::Kind::Failed);
    EXPECT_EQ(loaded.message, "\"" + path + "\" is " + c.state + ", which this program does not know.");
    EXPECT_TRUE(state.currentPath().empty());
    EXPECT_EQ(state.save().kind, Outcome::Kind::Skipped);
    EXPECT_TRUE(readFile(path) == bytes);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(platformPath(path).parent_path()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"unknown.state"});
}

INSTANTIATE_TEST_SUITE_P(Formats, UnknownVersion, ::testing::ValuesIn(unknownVersions),
                         [](const auto& info) { return std::string(info.param.name); });

// The bsnes-mercury state on its own, of the length its cartridge gives, still loads.
TEST(CraftedState, ABsnesStateOfItsOwnLengthLoads)
{
    TempDir dir;
    const std::string path = dir.file("bsnes.state");
    // The same wrapping as in the cut and lengthened entries, around an unaltered core state. It
    // shows that those are refused for their length and not for the way inRastate rebuilds the
    // file.
    writeFile(path, inRastate({bsnesCoreState()}));
    EditorState state(gameEditor("Snes2"));
    const Outcome loaded = state.load(path);
    EXPECT_EQ(loaded.kind, Outcome::Kind::Done) << loaded.message;
    EXPECT_EQ(state.format(), "RetroArch with bsnes-mercury");
}

// A cartridge without RAM of its own: its bsnes-mercury state has none before the system's numbers.
TEST(CraftedState, ABsnesStateOfACartridgeWithoutRamIsEdited)
{
    TempDir dir;
    const std::string path = dir.file("bsnes.state");
    Bytes core = bsnesCoreState();
    core.erase(core.begin() + 600, core.begin() + 600 + 2048);  // the fixture cartridge's 2 KiB
    writeFile(path, inRastate({core}));
    EditorState state(gameEditor("Snes2"));
    const Outcome loaded = state.load(path);
    ASSERT_EQ(loaded.kind, Outcome::Kind::Done) << loaded.message;
    EXPECT_EQ(state.fieldText(0), std::to_string(testing::snesProbeByte(0x104C - 0xC13)));
    state.setFieldText(0, "42");
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    EditorState again(gameEditor("Snes2"));
    ASSERT_EQ(again.load(path).kind, Outcome::Kind::Done);
    EXPECT_EQ(again.fieldText(0), "42");
}

// A state of the most that a state of these consoles holds inflated is read (a byte more is
// refused, above).
TEST(CraftedState, AStateOfTheLargestSizeLoads)
{
    TempDir dir;
    const std::string path = dir.file("large.mc0");
    writeFile(path, gzip(mednafenNesOf(16 << 20)));
    EditorState state(gameEditor("Nes1"));
    const Outcome loaded = state.load(path);
    ASSERT_EQ(loaded.kind, Outcome::Kind::Done) << loaded.message;
    EXPECT_EQ(state.format(), "Mednafen");
    EXPECT_EQ(state.fieldText(0), std::to_string(testing::nesProbeByte(0x3F)));
}

struct InRetroArch {
    const char* name;
    std::function<Bytes()> file;
    const char* format;
};

void PrintTo(const InRetroArch& c, std::ostream* out) { *out << c.name; }

// An NES core's state in RetroArch's blocks, its compression, or both.
const InRetroArch nesCoresInRetroArch[] = {
    {"FceummInBlocks", [] { return inRastate({fixtureBytes("fceumm-core.fcs")}); }, "RetroArch with FCEUmm"},
    {"FceummInRzip", [] { return inRzip(fixtureBytes("fceumm-core.fcs")); }, "RetroArch with FCEUmm"},
    {"FceummInBlocksInRzip", [] { return inRzip(inRastate({fixtureBytes("fceumm-core.fcs")})); }, "RetroArch with FCEUmm"},
    // The Nestopia core of RetroArch's web players, with the eight bytes it writes after its chunks:
    // a block whose padding to eight bytes is more than four.
    {"NestopiaWithBytesAfterItInBlocks",
     [] { Bytes core = fixtureBytes("nestopia-core.nst"); core.insert(core.end(), {2, 2, 2, 2, 0, 0, 0, 0}); return inRastate({core}); },
     "RetroArch with Nestopia"},
};

class NesCoreInRetroArch : public ::testing::TestWithParam<InRetroArch> {};

TEST_P(NesCoreInRetroArch, IsEditedWhereTheCoreKeepsTheWorkRam)
{
    TempDir dir;
    const std::string path = dir.file("game.state");
    const Bytes original = GetParam().file();
    writeFile(path, original);
    EditorState state(gameEditor("Nes1"));
    const Outcome loaded = state.load(path);
    ASSERT_EQ(loaded.kind, Outcome::Kind::Done) << loaded.message;
    EXPECT_EQ(state.format(), GetParam().format);
    EXPECT_EQ(state.fieldText(0), std::to_string(testing::nesProbeByte(0x3F)));
    state.setFieldText(0, "42");
    const Outcome saved = state.save();
    ASSERT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
    ContainerState before = decodeContainer(original);
    const ContainerState after = decodeContainer(readFile(path));
    before.workRam()[0x3F] = 42;
    EXPECT_TRUE(after.content == before.content);
    EXPECT_TRUE(after.layers == before.layers);
}

INSTANTIATE_TEST_SUITE_P(Layers, NesCoreInRetroArch, ::testing::ValuesIn(nesCoresInRetroArch),
                         [](const auto& info) { return std::string(info.param.name); });

// One state with bytes behind it. Unlike the state, the bytes after it are a plain value, made
// when the table is set up.
struct Surrounded {
    const char* name;
    const char* game;
    std::function<Bytes()> state;
    Bytes after;  // bytes that follow the state in the file
};

void PrintTo(const Surrounded& s, std::ostream* out) { *out << s.name; }

// The second gzip member is the subtle entry: a gzip file may hold several members in a row, and a
// reader that inflated them all would join 100 foreign bytes to the state. Only the first member
// is the state; the second must come back still compressed, byte for byte.
const Surrounded surroundedStates[] = {
    {"BytesAfterAGzipMember", "Nes1", [] { return fixtureBytes("mednafen-nes.mc0"); }, Bytes(37, 0x5A)},
    {"ASecondGzipMember", "Nes1", [] { return fixtureBytes("mednafen-nes.mc0"); }, gzip(Bytes(100, 7))},
    {"BytesAfterRzipsLastChunk", "Snes2", [] { return fixtureBytes("retroarch-bsnes-mercury.state"); },
     Bytes{1, 2, 3, 4, 5}},
    {"BytesAfterAnFceuxBody", "Nes1", [] { return fixtureBytes("fceux.fc0"); }, Bytes(9, 0xC3)},
    // The Nestopia core of RetroArch's web players writes eight bytes after its chunks.
    {"BytesAfterNestopiasChunks", "Nes1", [] { return fixtureBytes("nestopia-core.nst"); }, Bytes{2, 2, 2, 2, 0, 0, 0, 0}},
};

class SurroundedState : public ::testing::TestWithParam<Surrounded> {};

// The state is edited and the bytes after it stay where they were, as they were.
TEST_P(SurroundedState, KeepsTheBytesAfterItsEnd)
{
    const Surrounded& s = GetParam();
    TempDir dir;
    const std::string path = dir.file("surrounded.state");
    Bytes bytes = s.state();
    bytes.insert(bytes.end(), s.after.begin(), s.after.end());
    writeFile(path, bytes);
    EditorState state(gameEditor(s.game));
    // The message after << is evaluated only when the assertion fails, so the second load runs
    // just to fetch its text.
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done) << state.load(path).message;
    state.setFieldText(0, "42");
    const Outcome saved = state.save();
    ASSERT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
    const Bytes now = readFile(path);
    // Without this check, a file shorter than the added bytes would put the iterator on the next
    // line before the start of the vector.
    ASSERT_GE(now.size(), s.after.size());
    // The tail is counted from the end of the file, since a state that is compressed again after
    // the edit may have another length and so move the bytes behind it.
    EXPECT_TRUE(Bytes(now.end() - static_cast<std::ptrdiff_t>(s.after.size()), now.end()) == s.after);
    // A new editor is used because the first still holds the typed "42"; here the value can only
    // have come from the file.
    EditorState again(gameEditor(s.game));
    ASSERT_EQ(again.load(path).kind, Outcome::Kind::Done) << again.load(path).message;
    EXPECT_EQ(again.fieldText(0), "42");
}

INSTANTIATE_TEST_SUITE_P(Formats, SurroundedState, ::testing::ValuesIn(surroundedStates));

// FCEUX with compression off: the body is read and written as it stands.
TEST(CraftedState, AnUncompressedFceuxStateIsEditedInItsBody)
{
    TempDir dir;
    const std::string path = dir.file("game.fc0");
    const Bytes original = uncompressedFceux();
    writeFile(path, original);
    EditorState state(gameEditor("Nes1"));
    ASSERT_EQ(state.load(path).kind, Outcome::Kind::Done) << state.load(path).message;
    // Checks that the field was read from the right place in the stored body before anything is
    // changed.
    EXPECT_EQ(state.fieldText(0), std::to_string(testing::nesProbeByte(0x3F)));
    state.setFieldText(0, "99");
    ASSERT_EQ(state.save().kind, Outcome::Kind::Done);
    const Bytes saved = readFile(path);
    // The loop below indexes both files by the saved one's size, so the sizes must agree first.
    ASSERT_EQ(saved.size(), original.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < saved.size(); ++i)
        differing += saved[i] != original[i];
    // One changed byte is the field itself. The header, with its mark for a stored body, and the
    // rest of the body are therefore as they were.
    EXPECT_EQ(differing, 1u);
}

// A plain state is any bytes: Nesticle's begins with the cartridge's battery RAM, which may well
// begin as gzip does, with 1F 8B. Only gzip's whole signature, 1F 8B and 08 for its one method,
// makes a file a compressed state; any other is loaded and saved as a plain one.
TEST(PlainState, OneThatBeginsAsGzipWithoutItsMethodIsPlain)
{
    for (const char* game : {"Nes1", "Snes2"}) {
        for (const Byte method : {Byte{0x00}, Byte{0x09}}) {
            SCOPED_TRACE(std::string(game) + " with 1F 8B " + std::to_string(method));
            TempDir dir;
            const std::string path = dir.file("game.sta");
            Bytes plain = testing::patternBytes(0x21000);  // past the SNES's work RAM in a ZSNES state
            plain[0] = 0x1F;
            plain[1] = 0x8B;
            plain[2] = method;
            writeFile(path, plain);
            EditorState state(gameEditor(game));
            const Outcome loaded = state.load(path);
            ASSERT_EQ(loaded.kind, Outcome::Kind::Done) << loaded.message;
            EXPECT_EQ(state.format(), "");
            const Offset at = state.definition().fields[0].offset;
            EXPECT_EQ(state.fieldText(0), std::to_string(plain[at]));
            state.setFieldText(0, "42");
            const Outcome saved = state.save();
            ASSERT_EQ(saved.kind, Outcome::Kind::Done) << saved.message;
            plain[at] = 42;
            EXPECT_TRUE(readFile(path) == plain);
        }
    }
}

}  // namespace
}  // namespace korvalla
