/*
 * Answers emulator network commands over UDP from a thread that reads one datagram at a time,
 * records it and replies from a RAM buffer. Each request first goes to the test's hook, if one is
 * set, together with the usual reply; without an answer from the hook, the usual reply is sent.
 * One mutex guards the RAM, the request list, the status and the hook, which the test's thread and
 * the serving thread share.
 */
#include "tests/fake_emulator.h"

#include <cstdio>
#include <sstream>

namespace korvalla::test {

FakeEmulator::FakeEmulator(Setup setup)
    : setup_(std::move(setup)), socket_(openUdpResponder()), port_(socket_->port()), ram_(setup_.ramSize)
{
    // Gives neighbouring bytes different values, so a read from a wrong address shows. Values wrap
    // at 256: byte 37 is 259, stored as 3.
    for (std::size_t i = 0; i < ram_.size(); ++i)
        ram_[i] = static_cast<Byte>(i * 7);
    // Started last, since serve uses the socket and the RAM at once.
    thread_ = std::thread([this] { serve(); });
}

// serve looks at stop_ once per pass and waits at most 5 ms for a datagram, so the join is short.
// Delayed replies still waiting are dropped.
FakeEmulator::~FakeEmulator()
{
    stop_ = true;
    thread_.join();
}

// The hook runs on the serving thread with lock_ held, so it must not call the methods here that
// take the lock.
void FakeEmulator::setHook(Hook hook)
{
    std::lock_guard held(lock_);
    hook_ = std::move(hook);
}

void FakeEmulator::setStatus(std::string status)
{
    std::lock_guard held(lock_);
    setup_.status = std::move(status);
}

std::vector<Byte> FakeEmulator::ram()
{
    std::lock_guard held(lock_);
    return ram_;
}

// The range must fit: at plus the number of bytes may not exceed the RAM size, as nothing here
// checks it.
void FakeEmulator::setRam(std::size_t at, std::vector<Byte> bytes)
{
    std::lock_guard held(lock_);
    std::copy(bytes.begin(), bytes.end(), ram_.begin() + static_cast<std::ptrdiff_t>(at));
}

std::vector<std::string> FakeEmulator::requests()
{
    std::lock_guard held(lock_);
    return requests_;
}

// RetroArch 1.14's words; the lock is held.
std::string FakeEmulator::usualReply(const std::string& request, bool apply)
{
    std::istringstream words(request);
    std::string command, addressText;
    words >> command >> addressText;
    if (command == "GET_STATUS")
        return setup_.status + "\n";
    if (command == "VERSION")
        return setup_.version + "\n";
    const bool map = command == "READ_CORE_MEMORY" || command == "WRITE_CORE_MEMORY";
    const bool ram = command == "READ_CORE_RAM" || command == "WRITE_CORE_RAM";
    if (!map && !ram)
        return {};
    const std::size_t address = std::stoul(addressText, nullptr, 16);
    char echo[64];
    std::snprintf(echo, sizeof echo, "%s %zx", command.c_str(), address);
    const bool reading = command.rfind("READ", 0) == 0;
    if (map && !setup_.memoryMap)
        return std::string(echo) + " -1 no memory map defined\n";
    // With the default base, bus address 0x7E0010 becomes offset 0x10. Testing address < base
    // first keeps the unsigned subtraction from wrapping.
    const std::size_t base = map ? setup_.busBase : 0;
    if (address < base || address - base >= ram_.size())
        return reading ? std::string(echo) + " -1" + (map ? " no descriptor for address\n" : "\n") : std::string();
    const std::size_t at = address - base;
    if (reading) {
        std::size_t count = 0;
        words >> count;
        std::string reply = echo;
        // A read that runs past the end of the RAM is cut short, so the reply may hold fewer bytes
        // than asked for.
        for (std::size_t i = 0; i < count && at + i < ram_.size(); ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, " %02X", ram_[at + i]);
            reply += byte;
        }
        return reply + "\n";
    }
    std::size_t written = 0;
    // Values are counted even when apply is false, so the reply shown to a hook equals that of a
    // real write.
    for (unsigned value; at + written < ram_.size() && words >> std::hex >> value; ++written)
        if (apply)
            ram_[at + written] = static_cast<Byte>(value);
    // RetroArch answers the writes of the memory map only.
    return map ? std::string(echo) + " " + std::to_string(written) + "\n" : std::string();
}

void FakeEmulator::serve()
{
    using Clock = std::chrono::steady_clock;
    // Only this thread touches the waiting replies, so they need no lock.
    std::vector<std::tuple<Clock::time_point, std::string, std::string>> later;
    while (!stop_) {
        const auto now = Clock::now();
        for (auto it = later.begin(); it != later.end();) {
            if (std::get<0>(*it) <= now) {
                socket_->send(std::get<1>(*it), std::get<2>(*it));
                it = later.erase(it);
            } else {
                ++it;
            }
        }
        const auto datagram = socket_->receive(std::chrono::milliseconds(5));
        if (!datagram)
            continue;
        std::lock_guard held(lock_);
        requests_.push_back(datagram->text);
        std::optional<Answer> answer;
        if (hook_) {
            // A trial run that leaves the RAM alone, because the hook may yet decide that the
            // write is not to happen.
            const std::string usual = usualReply(datagram->text, false);
            answer = hook_(datagram->text, usual);
        }
        if (!answer) {
            const std::string usual = usualReply(datagram->text, true);
            if (!usual.empty())
                socket_->send(datagram->peer, usual);
            continue;
        }
        // Run again only for its effect on the RAM, before any reply goes out; the usual text is
        // discarded.
        if (answer->apply)
            usualReply(datagram->text, true);
        for (const auto& [delay, text] : answer->replies) {
            if (delay.count() == 0)
                socket_->send(datagram->peer, text);
            else
                later.emplace_back(Clock::now() + delay, datagram->peer, text);
        }
    }
}

}  // namespace korvalla::test
