#pragma once

#include "core/file_calls.h"
#include "tests/udp_responder.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace korvalla::test {

// An emulator's network commands as RetroArch 1.14 answers them, over a work RAM of the test's own,
// answered from a thread of its own; a test's hook may change or hold back any answer.
class FakeEmulator {
public:
    struct Setup {
        std::string status = "GET_STATUS PLAYING super_nes,snes_probe,crc32=2c6bf03b";
        std::string version = "1.14.0";
        std::size_t busBase = 0x7E0000;  // where the memory map puts the work RAM
        std::size_t ramSize = 0x20000;
        bool memoryMap = true;  // otherwise only the work-RAM commands reach it
    };
    // What the fake does with one request: whether it applies a write, and the replies it sends,
    // each after its delay.
    struct Answer {
        bool apply = true;
        std::vector<std::pair<std::chrono::milliseconds, std::string>> replies;
    };
    // Given the request and the reply RetroArch would give (empty for none), an answer of its own.
    using Hook = std::function<std::optional<Answer>(const std::string& request, const std::string& usual)>;

    explicit FakeEmulator(Setup setup);
    FakeEmulator() : FakeEmulator(Setup{}) {}
    ~FakeEmulator();

    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // An address on the loopback where nothing listens: one a fake emulator has just let go of.
    static std::string addressOfNone()
    {
        return FakeEmulator().address();
    }
    void setHook(Hook hook);
    void setStatus(std::string status);
    std::vector<Byte> ram();
    void setRam(std::size_t at, std::vector<Byte> bytes);
    // Every request received so far.
    std::vector<std::string> requests();

private:
    void serve();
    std::string usualReply(const std::string& request, bool apply);

    Setup setup_;
    std::unique_ptr<UdpResponder> socket_;
    std::uint16_t port_;
    std::mutex lock_;
    std::vector<Byte> ram_;
    std::vector<std::string> requests_;
    Hook hook_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace korvalla::test
