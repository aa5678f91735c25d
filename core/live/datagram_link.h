#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvalla {

// A failure to reach a running game, worded for the player.
class LiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// UDP to one peer, from a port the system picks: the program only ever sends and reads the
// replies, and never listens for others. Each platform has its own.
class DatagramLink {
public:
    virtual ~DatagramLink() = default;

    virtual void send(std::string_view datagram) = 0;
    // The next datagram from the peer, or none when `wait` passes first or the peer's system said
    // that nothing listens on its port.
    virtual std::optional<std::string> receive(std::chrono::milliseconds wait) = 0;
};

// Throws LiveError when `host` names no address the system can find.
std::unique_ptr<DatagramLink> openDatagramLink(const std::string& host, std::uint16_t port);

}  // namespace korvalla
