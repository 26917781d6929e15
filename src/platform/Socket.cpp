/*
 * Opens, connects and serves IPv4 and local sockets, and looks up host names. The sockets are
 * non-blocking, so waiting is left to WaitUntil, which polls the descriptor together with an event
 * that a stop request raises. Sending tries first and waits when the kernel's buffer is full;
 * receiving and accepting wait first and then cope with data that is gone again. Connecting by TCP
 * starts the attempt, waits for it and then asks the socket for the outcome.
 */
#include "platform/Socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <memory>

#include "platform/Error.h"
#include "platform/WorkerThread.h"

namespace ql {
namespace {

// Larger than the longest UDP datagram over IPv4, which carries 65507 bytes, so none is cut.
constexpr size_t kReceiveSize = 64 * 1024;

Socket OpenSocket(int family, int type) {
    Socket opened(socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!opened) throw Error("Cannot open a socket: " + ErrorText());
    return opened;
}

/// 0, or the reason.
int Connect(const Socket& socket, Endpoint peer) {
    const sockaddr_in address{AF_INET, htons(peer.port), {peer.address.NetworkOrder()}};
    // On a non-blocking stream socket EINPROGRESS is the usual answer and no failure yet;
    // ConnectTcp waits it out.
    return connect(socket.Number(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
}

Error ConnectError(Endpoint peer, int reason) {
    return Error("Cannot connect to " + peer.address.ToString() + ":" + std::to_string(peer.port) + ": " +
                 ErrorText(reason));
}

/// Calls bind or connect. The address goes through the folder's descriptor, since it holds only 107 characters.
template <class Call>
bool WithLocalAddress(const Socket& socket, const Path& path, Call call) {
    // Must stay open until the call is done, since the address below leads through its number.
    const Descriptor folder(open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return false;
    // With descriptor 7, a socket "console" in a folder of any depth becomes
    // "/proc/self/fd/7/console".
    const std::string name = "/proc/self/fd/" + std::to_string(folder.Number()) + "/" + path.filename().string();
    sockaddr_un address{.sun_family = AF_UNIX};
    // One byte less than the field, so that the zero at its end remains.
    name.copy(address.sun_path, sizeof address.sun_path - 1);
    return call(socket.Number(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// The kernel noted these credentials when the connection was made. If they cannot be read, the
// peer counts as a stranger.
bool IsOwnUser(const Socket& connection) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(connection.Number(), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

}  // namespace

std::optional<Ipv4Address> ResolveHost(const std::string& host) {
    // Asking for IPv4 alone is what allows the cast to sockaddr_in below.
    const addrinfo wanted{.ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &wanted, &found) != 0) return std::nullopt;
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
    return Ipv4Address::FromNetworkOrder(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
}

HostAddresses ResolveHostAddresses(const std::string& host) {
    // A name with a NUL or an empty one would be cut or mean this host.
    if (host.empty() || host.find('\0') != std::string::npos) return {.addresses = {}, .failure = "No host name."};
    // Without a socket type the resolver would list an address once for each type.
    const addrinfo wanted{.ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
    addrinfo* found = nullptr;
    if (const int reason = getaddrinfo(host.c_str(), nullptr, &wanted, &found); reason != 0) {
        // EAI_SYSTEM only says that the reason is in errno; the other codes have texts of their
        // own.
        return {.addresses = {}, .failure = reason == EAI_SYSTEM ? ErrorText() : gai_strerror(reason)};
    }
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
    HostAddresses result;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        const auto address =
            Ipv4Address::FromNetworkOrder(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
        // A linear search keeps the resolver's order, which a set would lose.
        if (std::ranges::find(result.addresses, address) == result.addresses.end()) result.addresses.push_back(address);
    }
    return result;
}

bool WaitUntil(Readiness readiness, const Descriptor& descriptor, Duration timeout, const std::stop_token& stop) {
    // Where no stop can come, the descriptor stays at -1, and poll skips negative numbers.
    const Descriptor stopped(stop.stop_possible() ? eventfd(0, EFD_CLOEXEC) : -1);
    // If the stop was requested before, the callback runs right here, and the event stays
    // readable, so the poll returns at once. Declared after the event, it is destroyed first, and
    // its destructor waits for a callback running in another thread, which thus never writes to a
    // closed descriptor.
    const std::stop_callback onStop(stop, [&] { eventfd_write(stopped.Number(), 1); });
    const short events = readiness == Readiness::Readable ? POLLIN : POLLOUT;
    std::array<pollfd, 2> watched{{{descriptor.Number(), events, 0}, {stopped.Number(), POLLIN, 0}}};
    // To poll a negative time means forever, so it becomes 0, a look without waiting. Longer times
    // than an int holds end at INT_MAX, about 24.8 days.
    const auto milliseconds = static_cast<int>(std::clamp<int64_t>(timeout.count(), 0, INT_MAX));
    TEMP_FAILURE_RETRY(poll(watched.data(), watched.size(), milliseconds));
    // Errors and hang-ups count as ready too: the caller's next call on the descriptor then learns
    // the reason. A stop request wins over readiness.
    return watched[0].revents != 0 && !stop.stop_requested();
}

Socket Socket::ConnectTcp(Endpoint peer, Duration timeout, const std::stop_token& stop,
                          const std::function<void(const Socket&)>& beforeConnecting) {
    Socket socket = OpenSocket(AF_INET, SOCK_STREAM);
    // The place for options that must be set before the first packet leaves.
    if (beforeConnecting) beforeConnecting(socket);
    int reason = Connect(socket, peer);
    if (reason == EINPROGRESS) {
        // Stays as the reason when the wait ends without an answer, so a stop request is reported
        // as a time-out too.
        reason = ETIMEDOUT;
        socklen_t size = sizeof reason;
        if (WaitUntil(Readiness::Writable, socket, timeout, stop)) {
            // Writable means that the attempt is over, not that it succeeded; SO_ERROR holds 0 or
            // the reason.
            getsockopt(socket.Number(), SOL_SOCKET, SO_ERROR, &reason, &size);
        }
    }
    if (reason != 0) throw ConnectError(peer, reason);
    return socket;
}

Socket Socket::ConnectUdp(Endpoint peer) {
    Socket socket = OpenSocket(AF_INET, SOCK_DGRAM);
    // For a datagram socket this merely sets the peer, so there is nothing to wait for.
    if (const int reason = Connect(socket, peer)) throw ConnectError(peer, reason);
    return socket;
}

Socket Socket::ListenLocal(const Path& path) {
    Socket socket = OpenSocket(AF_UNIX, SOCK_STREAM);
    // bind refuses a path that exists. The result is ignored, since there is often no such file.
    unlink(path.c_str());
    if (!WithLocalAddress(socket, path, bind) || listen(socket.Number(), SOMAXCONN) != 0) {
        throw FileError("listen on", path);
    }
    return socket;
}

Socket Socket::ConnectLocal(const Path& path) {
    Socket socket = OpenSocket(AF_UNIX, SOCK_STREAM);
    if (!WithLocalAddress(socket, path, connect)) throw FileError("connect to", path);
    return socket;
}

std::optional<Socket> Socket::AcceptOwnUser(const std::stop_token& stop) const {
    while (!stop.stop_requested()) {
        if (!WaitUntil(Readiness::Readable, *this, kForever, stop)) continue;
        Socket connection(accept4(Number(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (connection && IsOwnUser(connection)) return connection;
        // A failed accept, as when descriptors run out, can leave the connection pending and the
        // socket readable; without the pause the loop would spin.
        if (!connection) SleepFor(100ms, stop);
    }
    return std::nullopt;
}

int Socket::PeerProcess() const {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(Number(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return -1;
    return peer.pid;
}

void Socket::Send(ByteView bytes, Duration timeout, const std::stop_token& stop) const {
    while (!bytes.empty()) {
        // Without MSG_NOSIGNAL a closed peer would raise SIGPIPE, which ends the process by
        // default, instead of giving an error.
        const ssize_t count = send(Number(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count >= 0) {
            // The kernel may take only a part. The time-out bounds each wait for room, not the
            // whole sending.
            bytes = bytes.subspan(static_cast<size_t>(count));
        } else if (errno != EAGAIN && errno != EINTR) {
            throw Error("Cannot send: " + ErrorText());
        } else if (!WaitUntil(Readiness::Writable, *this, timeout, stop)) {
            throw Error("Cannot send: " + ErrorText(ETIMEDOUT));
        }
    }
}

std::optional<ByteBuffer> Socket::Receive(Duration timeout, const std::stop_token& stop) const {
    if (!WaitUntil(Readiness::Readable, *this, timeout, stop)) return std::nullopt;
    ByteBuffer bytes(kReceiveSize);
    const ssize_t count = recv(Number(), bytes.data(), bytes.size(), 0);
    // Readiness is a hint, and the data may be gone by now; the caller sees the same as after a
    // time-out.
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return std::nullopt;
    if (count < 0) throw Error("Cannot receive: " + ErrorText());
    bytes.resize(static_cast<size_t>(count));
    return bytes;
}

// A size of 0 returns at once without waiting. When nothing is returned, the bytes read so far are
// lost, so the message cannot be taken up again.
std::optional<ByteBuffer> Socket::ReceiveExactly(size_t size, Duration timeout, const std::stop_token& stop) const {
    ByteBuffer bytes(size);
    for (size_t filled = 0; filled < size;) {
        if (!WaitUntil(Readiness::Readable, *this, timeout, stop)) return std::nullopt;
        const ssize_t count = recv(Number(), bytes.data() + filled, size - filled, 0);
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (count < 0) throw Error("Cannot receive: " + ErrorText());
        if (count == 0) return std::nullopt;
        filled += static_cast<size_t>(count);
    }
    return bytes;
}

Endpoint Socket::LocalEndpoint() const {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(Number(), reinterpret_cast<sockaddr*>(&address), &size);
    return {Ipv4Address::FromNetworkOrder(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

}  // namespace ql
