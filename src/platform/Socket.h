// Stream and datagram sockets whose every wait is bounded and heeds a stop request.
#pragma once

#include <sys/types.h>

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/Address.h"
#include "platform/Clock.h"
#include "platform/File.h"

namespace ql {

/// The first IPv4 address of a host name or dotted address. May wait for the system's resolver.
std::optional<Ipv4Address> ResolveHost(const std::string& host);

/// Every IPv4 address of a host name, each once, in the resolver's order; or why there is none.
struct HostAddresses {
    std::vector<Ipv4Address> addresses;
    std::string failure;  ///< empty when found
};
/// May wait long for the system's resolver: for a worker thread.
HostAddresses ResolveHostAddresses(const std::string& host);

enum class Readiness { Readable, Writable };
/// Works on any descriptor. False after the time-out or at a stop request.
bool WaitUntil(Readiness readiness, const Descriptor& descriptor, Duration timeout, const std::stop_token& stop = {});

/// Failures throw Error.
class Socket : public Descriptor {
public:
    using Descriptor::Descriptor;

    static Socket ConnectTcp(Endpoint peer, Duration timeout, const std::stop_token& stop = {},
                             const std::function<void(const Socket&)>& beforeConnecting = {});
    static Socket ConnectUdp(Endpoint peer);
    /// Replaces a socket file that a dead process left.
    static Socket ListenLocal(const Path& path);
    static Socket ConnectLocal(const Path& path);

    /// The next connection of a peer with our own user id; others are closed. Nothing at a stop request.
    std::optional<Socket> AcceptOwnUser(const std::stop_token& stop) const;

    void Send(ByteView bytes, Duration timeout, const std::stop_token& stop = {}) const;
    /// What has arrived; empty when the peer has closed; nothing after the time-out or at a stop request.
    std::optional<ByteBuffer> Receive(Duration timeout, const std::stop_token& stop = {}) const;
    /// Exactly `size` bytes, each wait bounded by the time-out; nothing when the peer closes or is too slow.
    std::optional<ByteBuffer> ReceiveExactly(size_t size, Duration timeout, const std::stop_token& stop = {}) const;

    Endpoint LocalEndpoint() const;
    /// The process at the other end of a local socket, as it was when the two were connected; -1 when unknown.
    int PeerProcess() const;
};

}  // namespace ql
