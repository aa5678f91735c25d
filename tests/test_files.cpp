/*
 * Gives tests a folder of their own, files with known contents and the URL form of a file name.
 * Bytes from patternBytes go to disk through writeFile and come back through readFile for
 * comparison. Both throw when the file cannot be used, so a broken setup does not pass for a
 * result.
 */
#include "tests/test_files.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

namespace korvalla::testing {

TempDir::TempDir()
{
    // create_directory fails on a name that is taken, so the folder is the test's own.
    std::random_device seed;
    std::mt19937_64 names(seed());
    for (int tries = 0; tries < 100; ++tries) {
        path_ = std::filesystem::temp_directory_path() / ("korvalla-test-" + std::to_string(names()));
        if (std::filesystem::create_directory(path_)) {
            // Sets the mode to read, write and search for the owner alone.
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
            return;
        }
    }
    throw std::runtime_error("cannot make a folder in " + std::filesystem::temp_directory_path().string());
}

TempDir::~TempDir()
{
    // With an error code remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string fileUrl(const std::string& name, const std::string& host)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string url = "file://" + host;
    for (const char c : urlPath(name)) {
        // A negative char is not a valid argument for isalnum and would index digits below zero.
        // As unsigned, 0xE9 gives digits 14 and 9, so "%E9".
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || std::strchr("/-._~", c))
            url += c;
        else
            url.append({'%', digits[byte >> 4], digits[byte & 15]});
    }
    return url;
}

Bytes patternBytes(std::size_t size)
{
    Bytes bytes(size);
    // The values run from 0x80 to 0xE4: 0x80, 0xA5, 0xCA, 0x8A and so on, repeating after 101
    // bytes.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(0x80 + (i * 37) % 101);  // never 0..127
    return bytes;
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(platformPath(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out a failed open or write, which the stream's destructor would
    // swallow.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(platformPath(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace korvalla::testing
