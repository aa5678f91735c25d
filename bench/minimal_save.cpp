/*
 * Turns an editor's definition into the contiguous runs its full save would write, and does the
 * load, save and undo of such runs with bare system calls. saveGroups keeps one set of runs for
 * each write group, and allRuns folds them into the single set that minimalUndo takes. The file
 * must exist first, as from makeFile, because minimalSave and minimalUndo open it without creating
 * it. What is read lands in one shared buffer and is not looked at.
 */
#include "bench/minimal_save.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalla::bench {

namespace {

Runs runsOf(const std::map<Offset, Byte>& bytes)
{
    Runs runs;
    for (const auto& [offset, value] : bytes) {
        // The map gives offsets in rising order, so a byte joins the last run only if it lies
        // right after its end: offsets 4, 5 and 9 give a run of two at 4 and a run of one at 9.
        if (runs.empty() || runs.back().first + runs.back().second.size() != offset)
            runs.push_back({offset, {}});
        runs.back().second.push_back(value);
    }
    return runs;
}

// Shared target of the reads, so no run may be longer than 4096 bytes.
std::vector<Byte> scratch(4096);

// Keeps the compiler from dropping a call whose result nothing uses.
template <typename T>
void keep(T value)
{
    asm volatile("" : : "r"(value) : "memory");
}

}  // namespace

std::string makeFile(const std::string& folder, const char* name, long long size)
{
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    std::vector<char> pattern(64 << 10);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = char(i * 37);
    // Each step runs only if those before it succeeded. ftruncate lengthens the file without
    // writing data, which keeps the 4 GiB one sparse.
    if (fd < 0 || ::pwrite(fd, pattern.data(), pattern.size(), 0) != ssize_t(pattern.size()) ||
        ::ftruncate(fd, size) != 0 || ::close(fd) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return path;
}

std::vector<Runs> saveGroups(const EditorDefinition& editor)
{
    std::vector<Runs> groups;
    for (const CheatToggle& cheat : editor.cheats) {
        for (const auto& group : cheat.groups) {
            // Where runs of a group overlap, the later one's byte stays and is written once.
            std::map<Offset, Byte> bytes;
            for (const FillRun& run : group)
                for (std::size_t k = 0; k < run.count; ++k)
                    bytes[run.first + k] = run.valueAt(k);
            groups.push_back(runsOf(bytes));
        }
    }
    if (editor.choice)
        groups.push_back(runsOf({{editor.choice->offset, editor.choice->entries.back().value}}));
    std::map<Offset, Byte> fields;
    for (const ByteField& field : editor.fields)
        fields[field.offset] = 9;
    groups.push_back(runsOf(fields));
    return groups;
}

Runs allRuns(const std::vector<Runs>& groups)
{
    std::map<Offset, Byte> all;
    for (const Runs& runs : groups)
        for (const auto& [first, bytes] : runs)
            for (std::size_t k = 0; k < bytes.size(); ++k)
                all[first + k] = bytes[k];
    return runsOf(all);
}

void minimalLoad(const std::string& path, const EditorDefinition& editor)
{
    // Only the offsets count; the zeros merely give the runs their lengths.
    std::map<Offset, Byte> fields;
    for (const ByteField& field : editor.fields)
        fields[field.offset] = 0;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    struct stat status {};
    keep(::fstat(fd, &status));
    for (const auto& [first, bytes] : runsOf(fields))
        keep(::pread(fd, scratch.data(), bytes.size(), off_t(first)));
    ::close(fd);
}

void minimalSave(const std::string& path, const std::vector<Runs>& groups)
{
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (g == 0) {
            struct stat status {};
            keep(::fstat(fd, &status));
        }
        for (const auto& [first, bytes] : groups[g]) {
            keep(::pread(fd, scratch.data(), bytes.size(), off_t(first)));
            keep(::pwrite(fd, bytes.data(), bytes.size(), off_t(first)));
        }
        // A group without bytes still costs its open and close, but has nothing to flush.
        if (!groups[g].empty())
            ::fdatasync(fd);
        if (g + 1 == groups.size()) {
            struct stat status {};
            keep(::fstat(fd, &status));
        }
        ::close(fd);
    }
}

void minimalUndo(const std::string& path, const Runs& undo)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct stat status {};
    keep(::fstat(fd, &status));
    // All reads come before the first write, where minimalSave reads and writes run by run.
    for (const auto& [first, bytes] : undo)
        keep(::pread(fd, scratch.data(), bytes.size(), off_t(first)));
    for (const auto& [first, bytes] : undo)
        keep(::pwrite(fd, bytes.data(), bytes.size(), off_t(first)));
    if (!undo.empty())
        ::fdatasync(fd);
    ::close(fd);
}

}  // namespace korvalla::bench
