#include "tests/test_files.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>

namespace korvalla::testing {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "korvalla-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Bytes patternBytes(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(0x80 + (i * 37) % 101);  // never 0..127
    return bytes;
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void waitForTheClockToMove()
{
    timespec start{}, now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
    for (int i = 0; i < 1000; ++i) {
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec != start.tv_sec || now.tv_nsec != start.tv_nsec)
            return;
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

FileActivity::FileActivity(const std::string& path)
    : descriptor_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (descriptor_ < 0 ||
        ::inotify_add_watch(descriptor_, path.c_str(), IN_OPEN | IN_MODIFY | IN_CLOSE) < 0)
        throw std::runtime_error("cannot watch " + path);
}

FileActivity::~FileActivity()
{
    ::close(descriptor_);
}

std::vector<std::string> FileActivity::take()
{
    std::vector<std::string> activity;
    alignas(inotify_event) std::array<char, 4096> buffer;
    ssize_t length;
    while ((length = ::read(descriptor_, buffer.data(), buffer.size())) > 0) {
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            const char* what = (event->mask & IN_OPEN)    ? "open"
                               : (event->mask & IN_CLOSE) ? "close"
                                                          : "write";
            if (activity.empty() || activity.back() != "write" || std::string(what) != "write")
                activity.emplace_back(what);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return activity;
}

}  // namespace korvalla::testing
