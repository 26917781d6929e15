#include "capture/session/FlowTable.h"

#include "platform/KeyedHash.h"

namespace ql {

FlowTable::Key::Key(const PacketSide& clientSide, const PacketSide& serverSide)
    : client(Endpoint{clientSide.ip, clientSide.port}.Number()),
      server(Endpoint{serverSide.ip, serverSide.port}.Number()) {}

size_t FlowTable::KeyHasher::operator()(const Key& key) const noexcept {
    return KeyedHash(key.client, key.server);
}

Flow* FlowTable::Touch(const CPacket& packet, Duration now) {
    const auto found = m_index.find(Key(packet.client, packet.server));
    if (found == m_index.end()) return nullptr;
    Entry& entry = *found->second;
    Order& before = OrderOf(entry);
    entry.lastActivity = now;
    entry.carriedData |= !packet.payload.empty();
    Order& after = OrderOf(entry);
    after.splice(after.end(), before, found->second);
    return entry.flow.get();
}

Flow& FlowTable::Add(std::unique_ptr<Flow> flow, const CPacket& first, Duration now) {
    Entry entry{std::move(flow), now, !first.payload.empty()};
    Order& order = OrderOf(entry);
    m_index.emplace(Key(first.client, first.server), order.insert(order.end(), std::move(entry)));
    return *order.back().flow;
}

void FlowTable::Remove(const Flow& flow) {
    const auto found = m_index.find(Key(flow.Endpoints().client, flow.Endpoints().server));
    OrderOf(*found->second).erase(found->second);
    m_index.erase(found);
}

Flow* FlowTable::Oldest() const {
    const Order& order = m_withoutData.empty() ? m_withData : m_withoutData;
    return order.empty() ? nullptr : order.front().flow.get();
}

std::vector<Flow*> FlowTable::TimedOut(Duration now) const {
    std::vector<Flow*> flows;
    for (const Order* order : {&m_withoutData, &m_withData}) {
        for (const Entry& entry : *order) {
            if (entry.IsTimedOut(now)) flows.push_back(entry.flow.get());
        }
    }
    return flows;
}

void FlowTable::RemoveClosedEarly(const Flow& flow, Duration now) {
    // A flood must not fill the memory with names.
    if (m_closedEarly.size() < kMaxClosedEarly)
        m_closedEarly.insert_or_assign(Key(flow.Endpoints().client, flow.Endpoints().server), now);
    Remove(flow);
}

bool FlowTable::IsOfClosedEarly(const CPacket& packet, Duration now) {
    const auto found = m_closedEarly.find(Key(packet.client, packet.server));
    if (found == m_closedEarly.end()) return false;
    // Only a client's SYN begins a conversation; the answer to one is still the closed one's.
    const bool opens = packet.tcp.Has(TcpFlag::kSyn) && !packet.tcp.Has(TcpFlag::kAck);
    if (opens || now - found->second > Flow::kShortTimeout) {
        m_closedEarly.erase(found);
        return false;
    }
    found.value() = now;
    return true;
}

void FlowTable::ForgetSilentClosedEarly(Duration now) {
    for (auto entry = m_closedEarly.begin(); entry != m_closedEarly.end();) {
        entry = now - entry->second > Flow::kShortTimeout ? m_closedEarly.erase(entry) : std::next(entry);
    }
}

}  // namespace ql
