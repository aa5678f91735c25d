#include "core/live/datagram_link.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <string>

namespace korvalla {

namespace {

std::string reasonOf(int error)
{
    char* text = nullptr;
    // Windows allocates the text, hence the LocalFree below. On failure the pointer stays null and
    // the bare number is reported instead.
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = text ? text : "error " + std::to_string(error);
    LocalFree(text);
    // System messages end in a full stop and a line break, which would look wrong inside the
    // callers' parentheses.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason;
}

// Winsock is started once for the program's life; its end is the process's.
void startWinsock()
{
    // The initializer runs once, so a failed start is remembered and each later call throws the
    // same reason.
    static const int started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (started != 0)
        throw LiveError("Could not start the network (" + reasonOf(started) + ")");
}

class WindowsDatagramLink final : public DatagramLink {
public:
    explicit WindowsDatagramLink(SOCKET socket) : socket_(socket) {}
    ~WindowsDatagramLink() override { closesocket(socket_); }

    void send(std::string_view datagram) override
    {
        // A reset here reports that an earlier datagram found no listener, so it does not count as
        // a failure to send.
        if (::send(socket_, datagram.data(), static_cast<int>(datagram.size()), 0) == SOCKET_ERROR &&
            WSAGetLastError() != WSAECONNRESET)
            throw LiveError("Could not send to the emulator (" + reasonOf(WSAGetLastError()) + ")");
    }

    std::optional<std::string> receive(std::chrono::milliseconds wait) override
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // select, not WSAPoll: under wine, WSAPoll waits for ever once a reset was reported.
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(socket_, &ready);
            // Once the deadline has passed, the time left is negative; 0 makes select look once
            // without waiting. 1300 ms becomes 1 s and 300000 µs.
            const long long wait = std::max<long long>(left.count(), 0);
            timeval timeout{static_cast<long>(wait / 1000), static_cast<long>(wait % 1000 * 1000)};
            const int polled = select(0, &ready, nullptr, nullptr, &timeout);
            if (polled == 0)
                return std::nullopt;
            if (polled == SOCKET_ERROR)
                throw LiveError("Could not wait for the emulator (" + reasonOf(WSAGetLastError()) + ")");
            if (auto datagram = take())
                return datagram;
            // The peer's system said that nothing listens there; another failure is waited out.
            if (WSAGetLastError() == WSAECONNRESET || std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
        }
    }

private:
    std::optional<std::string> take()
    {
        // Larger than the biggest UDP payload, so no datagram is cut off.
        std::string datagram(65536, '\0');
        const int size = recv(socket_, datagram.data(), static_cast<int>(datagram.size()), 0);
        if (size == SOCKET_ERROR)
            return std::nullopt;
        datagram.resize(static_cast<std::size_t>(size));
        return datagram;
    }

    SOCKET socket_;
};

}  // namespace

std::unique_ptr<DatagramLink> openDatagramLink(const std::string& host, std::uint16_t port)
{
    startWinsock();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (error != 0)
        throw LiveError("Could not find the address \"" + host + "\" (" + reasonOf(error) + ")");
    std::string reason = "no address";
    for (const addrinfo* address = found; address; address = address->ai_next) {
        const SOCKET socket = ::socket(address->ai_family, address->ai_socktype, address->ai_protocol);
        // Connected, the socket takes replies from that address alone.
        if (socket != INVALID_SOCKET && connect(socket, address->ai_addr, static_cast<int>(address->ai_addrlen)) == 0) {
            freeaddrinfo(found);
            return std::make_unique<WindowsDatagramLink>(socket);
        }
        // Read before closesocket, which could replace the error. If no address connects, the last
        // one's reason is reported.
        reason = reasonOf(WSAGetLastError());
        if (socket != INVALID_SOCKET)
            closesocket(socket);
    }
    freeaddrinfo(found);
    throw LiveError("Could not reach \"" + host + "\" (" + reason + ")");
}

}  // namespace korvalla
