#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace korvalla::test {

// A UDP socket bound to 127.0.0.1 at a port the system picks, which answers whoever sent to it:
// the tests' stand-in for an emulator. Each platform has its own.
class UdpResponder {
public:
    struct Datagram {
        std::string text;
        std::string peer;  // the sender's address, as the platform keeps it
    };

    virtual ~UdpResponder() = default;
    virtual std::uint16_t port() const = 0;
    virtual std::optional<Datagram> receive(std::chrono::milliseconds wait) = 0;
    virtual void send(const std::string& peer, const std::string& text) = 0;
};

std::unique_ptr<UdpResponder> openUdpResponder();

}  // namespace korvalla::test
