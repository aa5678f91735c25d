/*
 * Receives and answers UDP datagrams on the loopback address for a fake emulator. The constructor
 * binds the socket and learns its port, which a client needs before it can ask anything. Each
 * received datagram carries its sender's raw socket address as a string, and the caller hands that
 * string back to send() unchanged to reach the same client.
 */
#include "tests/udp_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace korvalla::test {

namespace {

class LinuxUdpResponder final : public UdpResponder {
public:
    LinuxUdpResponder() : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        // The port stays zero, so the kernel picks a free one and getsockname reads it back.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no UDP socket for the fake emulator");
        port_ = ntohs(address.sin_port);
    }
    ~LinuxUdpResponder() override { ::close(socket_); }

    std::uint16_t port() const override { return port_; }

    std::optional<Datagram> receive(std::chrono::milliseconds wait) override
    {
        pollfd ready{socket_, POLLIN, 0};
        // A timeout gives 0 and an error -1; both mean no datagram.
        if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0)
            return std::nullopt;
        // Larger than any UDP payload over IPv4 (65507 bytes), so nothing is cut off.
        std::string text(65536, '\0');
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        const ssize_t got = ::recvfrom(socket_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&peer), &size);
        // Zero is no failure: an empty datagram gives an empty text.
        if (got < 0)
            return std::nullopt;
        text.resize(static_cast<std::size_t>(got));
        return Datagram{text, std::string(reinterpret_cast<const char*>(&peer), size)};
    }

    void send(const std::string& peer, const std::string& text) override
    {
        ::sendto(socket_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(peer.data()),
                 static_cast<socklen_t>(peer.size()));
    }

private:
    int socket_;
    std::uint16_t port_ = 0;
};

}  // namespace

std::unique_ptr<UdpResponder> openUdpResponder()
{
    return std::make_unique<LinuxUdpResponder>();
}

}  // namespace korvalla::test
