#include "core/field_text.h"
#include "core/save_state_file.h"
#include "tests/test_files.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace korvalla;
using namespace korvalla::testing;

namespace {

class SaveStateFileTest : public ::testing::Test {
protected:
    TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in declaration
    // order.
    std::string path = dir.file("state.zst");
};

TEST_F(SaveStateFileTest, ReadsTheByteAtEachOffset)
{
    writeFile(path, patternBytes(3000));
    auto file = SaveStateFile::open(path);
    // Out of offset order and across more than one read block.
    for (const Offset offset : {2999, 0, 511, 512, 1024, 1})
        EXPECT_EQ(file.readByte(offset), patternBytes(3000)[offset]) << offset;
    file.close();
}

TEST_F(SaveStateFileTest, ReadsAtOrPastTheEndGiveZero)
{
    writeFile(path, {7, 8, 9});
    auto file = SaveStateFile::open(path);
    EXPECT_EQ(file.readByte(2), 9);
    // Offset 3 is the first one past the three bytes, the next a distant one.
    EXPECT_EQ(file.readByte(3), 0);
    EXPECT_EQ(file.readByte(0x27D2), 0);
    file.close();
    EXPECT_EQ(readFile(path), (Bytes{7, 8, 9})) << "reading must not lengthen the file";
}

TEST_F(SaveStateFileTest, WritesChangeOnlyTheNamedBytes)
{
    const Bytes original = patternBytes(2000);
    writeFile(path, original);
    auto file = SaveStateFile::open(path);
    // The higher offset goes first, and offset 3 is written again after its neighbour 4, so
    // neither order nor adjacency may decide what ends up in the file.
    file.writeByte(1500, 0x01);
    file.writeByte(3, 0x02);
    file.writeByte(4, 0x03);
    file.writeByte(3, 0x04);  // the last write of a byte wins
    // Asked before close(): a read through the open file must already see the latest write.
    EXPECT_EQ(file.readByte(3), 0x04);
    file.close();

    Bytes expected = original;
    expected[3] = 0x04;
    expected[4] = 0x03;
    expected[1500] = 0x01;
    EXPECT_EQ(readFile(path), expected);
}

// More writes than a group of the tables makes, in descending order: they move to the heap on the
// way and still end in place.
TEST_F(SaveStateFileTest, ManyWritesOutOfOrderChangeOnlyTheirBytes)
{
    const Bytes original = patternBytes(400);
    writeFile(path, original);
    auto file = SaveStateFile::open(path);
    Bytes expected = original;
    // Makes 101 writes, to even offsets only, so the odd bytes between them show whether a gap was
    // overwritten. Values wrap to a byte: offset 300 stores 44.
    for (Offset offset = 300; offset >= 100; offset -= 2) {
        file.writeByte(offset, static_cast<Byte>(offset));
        expected[offset] = static_cast<Byte>(offset);
    }
    file.writeByte(200, 0xEE);  // the last write of a byte wins
    expected[200] = 0xEE;
    EXPECT_EQ(file.readByte(200), 0xEE);
    EXPECT_EQ(file.readByte(201), original[201]);
    file.close();
    EXPECT_EQ(readFile(path), expected);
}

TEST_F(SaveStateFileTest, AWritePastTheEndLengthensTheFileWithZeros)
{
    writeFile(path, {5, 6});
    auto file = SaveStateFile::open(path);
    // The file grows from 2 bytes to 7: offsets 2 to 5 become zero and offset 6 holds the written
    // byte.
    file.writeByte(6, 0xD0);
    file.close();
    EXPECT_EQ(readFile(path), (Bytes{5, 6, 0, 0, 0, 0, 0xD0}));
}

TEST_F(SaveStateFileTest, OpeningAMissingFileCreatesItEmpty)
{
    auto file = SaveStateFile::open(path);
    EXPECT_EQ(file.readByte(0), 0);
    file.close();
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

// The message of the error that opening `path` raises, or "" when it opens.
std::string openError(const std::string& path)
{
    try {
        // close() is inside the try as well, so its SaveStateError would also be returned as text.
        // Any other exception type passes through and fails the calling test. A missing file in an
        // existing folder is created by this call.
        SaveStateFile::open(path).close();
        return "";
    } catch (const SaveStateError& error) {
        return error.what();
    }
}

TEST_F(SaveStateFileTest, OpenFailuresNameThePathAndTheReason)
{
    const std::string inMissingFolder = dir.file("no-such-folder/state.zst");
    EXPECT_EQ(openError(inMissingFolder),
              "Could not open \"" + inMissingFolder + "\": No such file or directory");
    // An empty name makes the path of the temporary folder itself.
    const std::string folder = dir.file("");
    EXPECT_EQ(openError(folder), "Could not open \"" + folder + "\": Is a directory");
    EXPECT_FALSE(std::filesystem::exists(inMissingFolder));
}

// exFAT counts a file's times in steps of 10 ms and FAT in steps of 2 s, so that a write within the
// same step shows in the bytes only; a file system that counts finer is told apart by its times.
TEST(FileTimes, AreCoarseWhereTheyCountInStepsOfTenMillisecondsOrMore)
{
    const std::pair<std::int64_t, bool> times[] = {
        {1'700'000'000'120'000'000, true},   // exFAT: 10 ms steps
        {1'700'000'002'000'000'000, true},   // FAT: 2 s steps
        {1'700'000'000'123'000'000, false},  // milliseconds
        {1'700'000'000'123'456'789, false},  // nanoseconds
    };
    for (const auto& [modified, coarse] : times)
        EXPECT_EQ(FileIdentity{.modified = modified}.coarseTimes(), coarse) << modified;
}

TEST(ByteText, RoundTripsEveryByte)
{
    // The counter is an int because a byte would wrap from 255 to 0 and the loop would not end.
    for (int value = 0; value <= 255; ++value)
        EXPECT_EQ(textToByte(byteToText(Byte(value))), value);
    EXPECT_EQ(byteToText(0), "0");
    EXPECT_EQ(byteToText(9), "9");
    EXPECT_EQ(byteToText(42), "42");
    EXPECT_EQ(byteToText(255), "255");
}

TEST(ByteText, AcceptsLeadingZeros)
{
    EXPECT_EQ(textToByte("05"), 5);
    EXPECT_EQ(textToByte("00"), 0);
    // Four digits, yet in range: the value decides, not the length of the text.
    EXPECT_EQ(textToByte("0255"), 255);
}

// A box takes one typed character: into an empty box, over the whole value, or a deletion from a
// value the program put in; never a text made longer. Characters count as UTF-16 units, as the
// toolkits hold them: a character beyond them takes two.
TEST(FieldEdit, KeepsToOneTypedCharacter)
{
    EXPECT_TRUE(keepsToOneTypedCharacter(u"", u"7"));
    EXPECT_TRUE(keepsToOneTypedCharacter(u"255", u"9"));
    EXPECT_TRUE(keepsToOneTypedCharacter(u"255", u""));
    EXPECT_TRUE(keepsToOneTypedCharacter(u"255", u"25"));
    EXPECT_TRUE(keepsToOneTypedCharacter(u"255", u"55"));
    EXPECT_TRUE(keepsToOneTypedCharacter(u"1234", u"14"));
    EXPECT_TRUE(keepsToOneTypedCharacter(u"", u"\u00e9"));
    EXPECT_FALSE(keepsToOneTypedCharacter(u"7", u"78"));
    EXPECT_FALSE(keepsToOneTypedCharacter(u"25", u"52"));
    EXPECT_FALSE(keepsToOneTypedCharacter(u"255", u"265"));
    EXPECT_FALSE(keepsToOneTypedCharacter(u"1234", u"13"));
    EXPECT_FALSE(keepsToOneTypedCharacter(u"", u"\U0001F600"));
}

class BadByteText : public ::testing::TestWithParam<const char*> {};

TEST_P(BadByteText, IsRefusedWithAMessageNamingIt)
{
    const std::string text = GetParam();
    try {
        textToByte(text);
        FAIL() << "accepted \"" << text << "\"";
    } catch (const ByteTextError& error) {
        EXPECT_EQ(error.what(), "\"" + text + "\" is not a number from 0 to 255");
    }
}

// Several of these would get through std::stoi, which skips leading spaces, takes a plus sign and
// stops at the first non-digit. 256 is the first value out of range, and 4294967297 is 2^32 + 1,
// which would pass as 1 if the sum wrapped in 32 bits.
INSTANTIATE_TEST_SUITE_P(Texts, BadByteText,
                         ::testing::Values("", " ", " 5", "5 ", "+5", "-1", "a", "1a", "0x10",
                                           "2.5", "1,5", "256", "999", "4294967297",
                                           "\xd9\xa5",  // ARABIC-INDIC DIGIT FIVE
                                           "\xef\xbc\x95"));  // FULLWIDTH DIGIT FIVE

}  // namespace
