// The open flows of one parser, by their addresses and ports and in the order of their last activity.
#pragma once

#include "capture/session/Flow.h"
#include "platform/FlatMap.h"

#include <list>
#include <vector>

namespace ql {

class FlowTable {
public:
    /// Fuller than the map's default, which at hundreds of thousands of flows leaves megabytes empty.
    FlowTable() { m_index.max_load_factor(kMaxLoad); }

    size_t Count() const { return m_index.size(); }

    /// The packet's flow, which now counts as just active; null when there is none.
    Flow* Touch(const CPacket& packet, Duration now);
    Flow& Add(std::unique_ptr<Flow> flow, const CPacket& first, Duration now);
    void Remove(const Flow& flow);

    /// The flow that is missed least: the longest idle of those that never carried data, else of all. Null when empty.
    Flow* Oldest() const;
    std::vector<Flow*> TimedOut(Duration now) const;

    /// Removes a flow that was closed before its end, and lets the rest of its conversation pass until it opens anew
    /// or falls silent: opened again from the middle, it would hold as much and could follow nothing.
    void RemoveClosedEarly(const Flow& flow, Duration now);
    /// Whether the packet is of a flow so closed.
    bool IsOfClosedEarly(const CPacket& packet, Duration now);
    /// Forgets the closed flows that have been silent for a while.
    void ForgetSilentClosedEarly(Duration now);

private:
    static constexpr size_t kMaxClosedEarly = 1 << 18;
    static constexpr float kMaxLoad = 0.8F;

    struct Key {
        uint64_t client;
        uint64_t server;

        Key(const PacketSide& clientSide, const PacketSide& serverSide);
        bool operator==(const Key&) const = default;
    };
    struct KeyHasher {
        size_t operator()(const Key& key) const noexcept;
    };
    struct Entry {
        std::unique_ptr<Flow> flow;
        Duration lastActivity{};
        bool carriedData = false;

        bool IsTimedOut(Duration now) const { return now - lastActivity > flow->GetTimeout(); }
    };
    using Order = std::list<Entry>;

    Order& OrderOf(const Entry& entry) { return entry.carriedData ? m_withData : m_withoutData; }

    Order m_withoutData;
    Order m_withData;
    FlatMap<Key, Order::iterator, KeyHasher> m_index;
    FlatMap<Key, Duration, KeyHasher> m_closedEarly;  ///< with the time of each one's last packet
};

}  // namespace ql
