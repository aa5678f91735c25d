// Runs a libretro core without a front end, as a judge of save states:
//   libretro_host save CORE ROM FRAMES STATE   runs the cartridge FRAMES frames, writes the core's state
//   libretro_host run CORE ROM STATE FRAMES BATTERY   loads the state, runs FRAMES frames and writes
//                                                     the cartridge's battery RAM to BATTERY
#include <dlfcn.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The few parts of the libretro interface this host uses, as its documentation gives them.
struct SystemInfo {
    const char* libraryName;
    const char* libraryVersion;
    const char* validExtensions;
    bool needFullPath;
    bool blockExtract;
};

// The pointers are borrowed from the caller. loadGame points data at the bytes it keeps in rom_,
// while the struct itself lasts only for the call.
struct GameInfo {
    const char* path;
    const void* data;
    std::size_t size;
    const char* meta;
};

constexpr unsigned setPixelFormat = 10;
constexpr unsigned getSystemDirectory = 9;
constexpr unsigned getSaveDirectory = 31;
constexpr unsigned getLogInterface = 27;
constexpr unsigned memorySaveRam = 0;

using LogPrintf = void (*)(int level, const char* format, ...);
struct LogCallback {
    LogPrintf log;
};

// Stands in for the front end's log, so a core's messages never mix with this program's own error
// output.
void quietLog(int, const char*, ...) {}

// The command decides what data points to, so each case casts it to its own type. Returning false
// tells the core that the request is not supported, and the core then has to manage without it.
bool environment(unsigned command, void* data)
{
    switch (command) {
    // Any pixel format can be accepted, since videoRefresh throws each frame away without looking
    // at its pixels.
    case setPixelFormat:
        return true;
    // The core gets a pointer to a string literal, which stays valid for the whole run. Both
    // folders are the current working directory.
    case getSystemDirectory:
    case getSaveDirectory:
        *static_cast<const char**>(data) = ".";
        return true;
    case getLogInterface:
        static_cast<LogCallback*>(data)->log = quietLog;
        return true;
    default:
        return false;
    }
}

void videoRefresh(const void*, unsigned, unsigned, std::size_t) {}
void audioSample(std::int16_t, std::int16_t) {}
// Reports every frame as taken, so that a core does not try to send the rest again.
std::size_t audioSampleBatch(const std::int16_t*, std::size_t frames) { return frames; }
void inputPoll() {}
// Zero means that nothing is pressed, so a run depends on the cartridge and the state and not on a
// player.
std::int16_t inputState(unsigned, unsigned, unsigned, unsigned) { return 0; }

// Ends the process from any depth, so callers go on as if the step had worked and need no error
// results of their own.
[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "libretro_host: %s\n", what.c_str());
    std::exit(1);
}

std::vector<char> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Core {
public:
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a run. The
    // environment callback goes in first because a core may ask it questions from then on, and all
    // callbacks are in place before retro_init runs.
    explicit Core(const std::string& path) : library_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!library_)
            fail(dlerror());
        call<void (*)(bool (*)(unsigned, void*))>("retro_set_environment")(environment);
        call<void (*)(void (*)(const void*, unsigned, unsigned, std::size_t))>(
            "retro_set_video_refresh")(videoRefresh);
        call<void (*)(void (*)(std::int16_t, std::int16_t))>("retro_set_audio_sample")(audioSample);
        call<void (*)(std::size_t (*)(const std::int16_t*, std::size_t))>(
            "retro_set_audio_sample_batch")(audioSampleBatch);
        call<void (*)(void (*)())>("retro_set_input_poll")(inputPoll);
        call<void (*)(std::int16_t (*)(unsigned, unsigned, unsigned, unsigned))>(
            "retro_set_input_state")(inputState);
        call<void (*)()>("retro_init")();
    }

    void loadGame(const std::string& rom)
    {
        // The bytes go into a member so that the data pointer given to the core still holds after
        // this method returns.
        rom_ = readAll(rom);
        const GameInfo game{rom.c_str(), rom_.data(), rom_.size(), nullptr};
        if (!call<bool (*)(const GameInfo*)>("retro_load_game")(&game))
            fail("the core refused " + rom);
    }

    // The game must be loaded first. A count of zero or less runs no frame.
    void run(int frames)
    {
        auto runFrame = call<void (*)()>("retro_run");
        for (int i = 0; i < frames; ++i)
            runFrame();
    }

    // Asks the core for the size first, since the buffer must be large enough before the core
    // writes into it. Needs a loaded game.
    std::vector<char> state()
    {
        std::vector<char> data(call<std::size_t (*)()>("retro_serialize_size")());
        if (!call<bool (*)(void*, std::size_t)>("retro_serialize")(data.data(), data.size()))
            fail("the core did not write its state");
        return data;
    }

    void loadState(const std::vector<char>& data)
    {
        if (!call<bool (*)(const void*, std::size_t)>("retro_unserialize")(data.data(), data.size()))
            fail("the core refused the state");
    }

    // Copies the bytes out, because the memory belongs to the core and changes as it runs. A
    // cartridge without such memory shows up as a null pointer or a size of 0, and both end the
    // program.
    std::vector<unsigned char> batteryRam()
    {
        auto* data = static_cast<unsigned char*>(
            call<void* (*)(unsigned)>("retro_get_memory_data")(memorySaveRam));
        const std::size_t size = call<std::size_t (*)(unsigned)>("retro_get_memory_size")(memorySaveRam);
        if (!data || size == 0)
            fail("the core shows no battery RAM");
        return {data, data + size};
    }

private:
    // Function must match the C signature of the named export exactly: dlsym gives an untyped
    // address, and the cast cannot check it. A missing export ends the program, so the result is
    // never null.
    template <typename Function>
    Function call(const char* name)
    {
        void* symbol = dlsym(library_, name);
        if (!symbol)
            fail(std::string("the core has no ") + name);
        return reinterpret_cast<Function>(symbol);
    }

    void* library_;
    std::vector<char> rom_;
};

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The count includes the mode word itself: save and its four operands make 5, run and its five
    // make 6.
    if (args.size() == 5 && args[0] == "save") {
        Core core(args[1]);
        core.loadGame(args[2]);
        core.run(std::atoi(args[3].c_str()));
        const std::vector<char> state = core.state();
        std::ofstream out(args[4], std::ios::binary);
        out.write(state.data(), static_cast<std::streamsize>(state.size()));
        // Flushing here brings out write errors while the exit code can still report them. A file
        // that did not open is caught too, as the stream is then already in a failed state.
        if (!out.flush())
            fail("cannot write " + args[4]);
        return 0;
    }
    if (args.size() == 6 && args[0] == "run") {
        Core core(args[1]);
        core.loadGame(args[2]);
        // The state goes in after the cartridge, as it only has meaning for a loaded game, and
        // before the frames, so that they continue from it.
        core.loadState(readAll(args[3]));
        core.run(std::atoi(args[4].c_str()));
        const std::vector<unsigned char> ram = core.batteryRam();
        std::ofstream out(args[5], std::ios::binary);
        out.write(reinterpret_cast<const char*>(ram.data()), static_cast<std::streamsize>(ram.size()));
        if (!out.flush())
            fail("cannot write " + args[5]);
        return 0;
    }
    std::fprintf(stderr, "usage: libretro_host save CORE ROM FRAMES STATE | run CORE ROM STATE FRAMES BATTERY\n");
    return 2;
}
