// The parts of the test helpers that watch the kernel's clock and its file notices.
#include "tests/test_files.h"

#include <array>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>

namespace korvalla::testing {

// Linux keeps a file name as plain bytes and treats only the slash and the zero byte specially, so
// the answer is a constant.
bool namesAreBytes()
{
    return true;
}

std::string urlPath(const std::string& name)
{
    return name;
}

// Changes the environment of the whole process, and the new value stays set after the call. The
// folder is made, but the configuration file itself is left to the caller to write.
std::string retroArchConfigurationIn(const std::string& folder)
{
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    std::filesystem::create_directories(std::filesystem::path(folder) / "retroarch");
    return folder + "/retroarch/retroarch.cfg";
}

// Counts this process's own inotify watches: the kernel lists one "inotify wd:" line per watch in
// the fdinfo entry of each inotify descriptor.
std::optional<int> watchedFolders()
{
    int watched = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fdinfo")) {
        std::ifstream info(entry.path());
        for (std::string line; std::getline(info, line);)
            watched += line.rfind("inotify wd:", 0) == 0;
    }
    return watched;
}

// The coarse clock advances only at a kernel tick, a few milliseconds apart, and file times are
// commonly taken from it. Waiting for a new value lets a later write get a different time. After
// 1000 pauses of 1 ms it returns even if the clock stood still.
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

struct FileActivity::Watch {
    int descriptor;
};

FileActivity::FileActivity(const std::string& path)
    : watch_(new Watch{::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)})
{
    if (watch_->descriptor < 0 ||
        ::inotify_add_watch(watch_->descriptor, path.c_str(), IN_OPEN | IN_MODIFY | IN_CLOSE) < 0)
        throw std::runtime_error("cannot watch " + path);
}

FileActivity::~FileActivity()
{
    ::close(watch_->descriptor);
}

std::vector<std::string> FileActivity::take()
{
    std::vector<std::string> activity;
    alignas(inotify_event) std::array<char, 4096> buffer;
    ssize_t length;
    // The descriptor is non-blocking, so an empty queue gives -1 and ends the loop instead of
    // hanging the test.
    while ((length = ::read(watch_->descriptor, buffer.data(), buffer.size())) > 0) {
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            const char* what = (event->mask & IN_OPEN)    ? "open"
                               : (event->mask & IN_CLOSE) ? "close"
                                                          : "write";
            // Writes in a row count once, as their number depends on buffering: open, write,
            // write, close becomes open, write, close.
            if (activity.empty() || activity.back() != "write" || std::string(what) != "write")
                activity.emplace_back(what);
            // An event is followed by `len` bytes of name, so the step to the next one varies.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return activity;
}

}  // namespace korvalla::testing
