#include "protocols/dns/DnsQueries.h"

#include "core/Ascii.h"
#include "protocols/dns/DnsMessage.h"

#include <utility>

namespace ql {
namespace {

uint64_t NumberOf(const PacketSide& side) {
    return Endpoint{side.ip, side.port}.Number();
}

/// What a query and its response have in common. The hash's key is secret, so no collision can be aimed for.
uint64_t Fingerprint(const PacketSide& asker, const PacketSide& asked, const DnsAddressMessage& message) {
    const uint64_t route = KeyedHash(NumberOf(asker) << 16 | message.id, NumberOf(asked));
    return KeyedHash(route, KeyedHash(ToLower(message.name)));
}

}  // namespace

void DnsQueries::StoreDnsAnswers(const SessionEndpoints& endpoints, Direction sender, ByteView bytes) {
    const std::optional<DnsAddressMessage> message = ReadDnsAddressMessage(bytes);
    if (!message) return;
    // Between two servers either may ask, so the roles of the session say nothing.
    const PacketSide& source = sender == Direction::Client ? endpoints.client : endpoints.server;
    const PacketSide& dest = sender == Direction::Client ? endpoints.server : endpoints.client;
    if (!message->isResponse) return Remember(Fingerprint(source, dest, *message));

    const auto query = m_awaited.find(Fingerprint(dest, source, *message));
    if (query == m_awaited.end() || !std::exchange(query->second, false)) return;
    for (const Ipv4Address address : message->addresses) m_onAnswer(address, message->name);
}

void DnsQueries::Remember(uint64_t fingerprint) {
    if (!m_awaited.insert_or_assign(fingerprint, true).second) return;
    m_order.push_back(fingerprint);
    if (m_order.size() <= kCapacity) return;
    m_awaited.erase(m_order.front());
    m_order.pop_front();
}

}  // namespace ql
