#include "outbox/OwnTraffic.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/Error.h"

namespace ql {
namespace {

// A rule may match as late as the time-out of the session.
constexpr Duration kMemory = 30min;
constexpr Duration kPurgeInterval = 1min;

}  // namespace

Endpoint OwnTraffic::Claim(int socket, Endpoint peer) {
    // Connecting a datagram socket sends nothing, but has the routing table choose our address.
    const Ipv4Address source = Socket::ConnectUdp(peer).LocalEndpoint().address;
    sockaddr_in address{AF_INET, 0, {source.NetworkOrder()}};
    socklen_t size = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    const bool bound = bind(socket, generic, size) == 0 || errno == EINVAL;  // or it was already
    if (!bound || getsockname(socket, generic, &size) != 0) throw Error("Cannot bind a socket: " + ErrorText());
    const Endpoint local{source, ntohs(address.sin_port)};
    Note(local, peer);
    return local;
}

void OwnTraffic::Note(Endpoint local, Endpoint peer) {
    const Duration now = Clock::Monotonic();
    const std::lock_guard lock(m_mutex);
    if (now >= m_nextPurge) {
        std::erase_if(m_expiries, [now](const auto& entry) { return entry.second <= now; });
        m_nextPurge = now + kPurgeInterval;
    }
    m_expiries[{local, peer}] = now + kMemory;
}

bool OwnTraffic::Includes(Endpoint local, Endpoint peer) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_expiries.find({local, peer});
    return found != m_expiries.end() && Clock::Monotonic() < found->second;
}

}  // namespace ql
