#include "core/live/datagram_link.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace korvalla {

namespace {

class LinuxDatagramLink final : public DatagramLink {
public:
    explicit LinuxDatagramLink(int socket) : socket_(socket) {}
    ~LinuxDatagramLink() override { ::close(socket_); }

    void send(std::string_view datagram) override
    {
        // The kernel reports such a refusal once, in place of sending, so the same datagram has to
        // be sent again.
        while (::send(socket_, datagram.data(), datagram.size(), 0) < 0) {
            // A refusal left over from an earlier datagram says no more than the next reply will.
            if (errno != EINTR && errno != ECONNREFUSED)
                throw LiveError("Could not send to the emulator (" + std::string(std::strerror(errno)) + ")");
        }
    }

    std::optional<std::string> receive(std::chrono::milliseconds wait) override
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            // Worked out anew each round, so that an interrupted wait does not start the whole
            // time over.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{socket_, POLLIN, 0};
            // poll takes a negative time as no limit, so a deadline already passed becomes 0,
            // which looks once and returns.
            const int polled = ::poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
            if (polled == 0)
                return std::nullopt;
            if (polled < 0) {
                if (errno == EINTR)
                    continue;
                throw LiveError("Could not wait for the emulator (" + std::string(std::strerror(errno)) + ")");
            }
            // poll also wakes for a pending socket error, and Linux may drop a datagram with a bad
            // checksum after reporting it, so this read must not block.
            if (auto datagram = take(MSG_DONTWAIT))
                return datagram;
            // The peer's system said that nothing listens there; another failure is waited out.
            if (errno == ECONNREFUSED || std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
        }
    }

private:
    // Gives none both when nothing waits and when the socket reports an error. receive tells the
    // two apart by errno, so nothing that changes errno may come between.
    std::optional<std::string> take(int flags)
    {
        // Larger than the 65,507 bytes a UDP datagram can carry over IPv4, so that recv cuts
        // nothing off.
        std::string datagram(65536, '\0');
        ssize_t size;
        do
            size = ::recv(socket_, datagram.data(), datagram.size(), flags);
        while (size < 0 && errno == EINTR);
        // A size of 0 is an empty datagram, which still counts as one.
        if (size < 0)
            return std::nullopt;
        datagram.resize(static_cast<std::size_t>(size));
        return datagram;
    }

    int socket_;
};

}  // namespace

std::unique_ptr<DatagramLink> openDatagramLink(const std::string& host, std::uint16_t port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (error != 0)
        throw LiveError("Could not find the address \"" + host + "\" (" + ::gai_strerror(error) + ")");
    std::string reason = "no address";
    // Connecting a UDP socket sends nothing: success means that the system has a way to the
    // address, not that an emulator listens there.
    for (const addrinfo* address = found; address; address = address->ai_next) {
        const int socket = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        // Connected, the socket takes replies from that address alone.
        if (socket >= 0 && ::connect(socket, address->ai_addr, address->ai_addrlen) == 0) {
            ::freeaddrinfo(found);
            return std::make_unique<LinuxDatagramLink>(socket);
        }
        // Read before close, which may set errno itself.
        reason = std::strerror(errno);
        if (socket >= 0)
            ::close(socket);
    }
    ::freeaddrinfo(found);
    throw LiveError("Could not reach \"" + host + "\" (" + reason + ")");
}

}  // namespace korvalla
