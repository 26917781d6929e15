#include "outbox/OwnTraffic.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/Error.h"

namespace ql {
namespace {

// A rule may match as late as the time-out of the session.
constexpr Duration kMemory = 30min;
constexpr uint16_t kAnyPort = 0;
constexpr Duration kPurgeInterval = 1min;

// Connecting a datagram socket sends nothing, but has the routing table choose our address.
Ipv4Address SourceTowards(Endpoint peer) {
    return Socket::ConnectUdp(peer).LocalEndpoint().address;
}

}  // namespace

Endpoint OwnTraffic::Claim(int socket, Endpoint peer) {
    const Ipv4Address source = SourceTowards(peer);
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

void OwnTraffic::NoteAnyPort(const std::string& host, uint16_t port) {
    const std::optional<Ipv4Address> address = ResolveHost(host);
    if (!address) return;
    try {
        Note({SourceTowards({*address, port}), kAnyPort}, {*address, port});
    } catch (const Error&) {
        return;  // the program will say so
    }
}

bool OwnTraffic::Includes(Endpoint local, Endpoint peer) const {
    const std::lock_guard lock(m_mutex);
    auto found = m_expiries.find({local, peer});
    if (found == m_expiries.end()) found = m_expiries.find({{local.address, kAnyPort}, peer});
    return found != m_expiries.end() && Clock::Monotonic() < found->second;
}

}  // namespace ql
