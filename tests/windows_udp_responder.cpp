/*
 * Plays the emulator's end of a UDP conversation on a loopback socket, at a port the system picks.
 * A test reads the port, takes a request with receive, and hands the sender's address from that
 * datagram back to send for the reply. Winsock is started before the socket is made and released
 * after it is closed.
 */
#include "tests/udp_responder.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>

#include <stdexcept>

namespace korvalla::test {

namespace {

class WindowsUdpResponder final : public UdpResponder {
public:
    WindowsUdpResponder()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof address;
        // Port 0 in the address lets bind choose a free one; getsockname then overwrites the
        // address with the port chosen, so it must come second.
        if (socket_ == INVALID_SOCKET || bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no UDP socket for the fake emulator");
        port_ = ntohs(address.sin_port);
        // A reply to a client that has gone would otherwise fail the next receive.
        BOOL report = FALSE;
        // WSAIoctl requires this count when it is given no overlapped structure, though nothing
        // reads it.
        DWORD returned = 0;
        WSAIoctl(socket_, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
    }
    ~WindowsUdpResponder() override
    {
        closesocket(socket_);
        WSACleanup();
    }

    std::uint16_t port() const override { return port_; }

    std::optional<Datagram> receive(std::chrono::milliseconds wait) override
    {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(socket_, &ready);
        timeval timeout{0, static_cast<long>(wait.count() * 1000)};
        // Zero is a timeout and a negative result an error; both count as no datagram.
        if (select(0, &ready, nullptr, nullptr, &timeout) <= 0)
            return std::nullopt;
        // Larger than any UDP payload over IPv4, so no datagram is cut short.
        std::string text(65536, '\0');
        sockaddr_in peer{};
        int size = sizeof peer;
        const int got = recvfrom(socket_, text.data(), static_cast<int>(text.size()), 0,
                                 reinterpret_cast<sockaddr*>(&peer), &size);
        if (got == SOCKET_ERROR)
            return std::nullopt;
        text.resize(static_cast<std::size_t>(got));
        // The peer is the raw bytes of its sockaddr_in, which send casts back unchanged. An empty
        // datagram still gives a value, with empty text.
        return Datagram{text, std::string(reinterpret_cast<const char*>(&peer), static_cast<std::size_t>(size))};
    }

    void send(const std::string& peer, const std::string& text) override
    {
        sendto(socket_, text.data(), static_cast<int>(text.size()), 0, reinterpret_cast<const sockaddr*>(peer.data()),
               static_cast<int>(peer.size()));
    }

private:
    SOCKET socket_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
};

}  // namespace

std::unique_ptr<UdpResponder> openUdpResponder()
{
    return std::make_unique<WindowsUdpResponder>();
}

}  // namespace korvalla::test
