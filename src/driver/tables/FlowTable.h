// A bounded table of what the driver remembers about conversations. When it is full, the one idle longest goes.
#pragma once

#include <algorithm>
#include <iterator>
#include <list>
#include <unordered_map>

#include "platform/Address.h"
#include "platform/Clock.h"

namespace ql {

/// The same for both directions.
struct FlowKey {
    FlowKey(Endpoint one, Endpoint other)
        : low(std::min(one.Number(), other.Number())), high(std::max(one.Number(), other.Number())) {}

    bool operator==(const FlowKey&) const = default;

    uint64_t low;
    uint64_t high;
};

template <class Value>
class FlowTable {
public:
    static constexpr Duration kIdleLimit = 120s;

    explicit FlowTable(size_t capacity) : m_capacity(capacity) {}

    bool IsEmpty() const { return m_flows.empty(); }

    /// Finding a flow counts as its activity.
    Value* Find(const FlowKey& key, Duration now) {
        ForgetIdle(now);
        if (m_flows.empty()) return nullptr;
        // The flow found or added last, often asked for again by the next frame, is the last of the list already;
        // where two connections take turns, the other is the one before it.
        const auto last = std::prev(m_flows.end());
        if (last->key == key) return &MoveToEnd(last, now);
        if (last != m_flows.begin() && std::prev(last)->key == key) return &MoveToEnd(std::prev(last), now);
        const auto found = m_index.find(key);
        if (found == m_index.end()) return nullptr;
        return &MoveToEnd(found->second, now);
    }

    Value& FindOrAdd(const FlowKey& key, Duration now) {
        if (Value* known = Find(key, now)) return *known;
        if (m_flows.size() >= m_capacity) ForgetOldest();
        m_index.emplace(key, m_flows.insert(m_flows.end(), {key, now, Value{}}));
        return m_flows.back().value;
    }

    void Erase(const FlowKey& key) {
        if (m_flows.empty()) return;
        if (const auto node = m_index.extract(key)) m_flows.erase(node.mapped());
    }

private:
    struct Flow {
        FlowKey key;
        Duration lastSeen;
        Value value;
    };

    struct Hash {
        size_t operator()(const FlowKey& key) const noexcept { return KeyedHash(key.low, key.high); }
    };

    Value& MoveToEnd(typename std::list<Flow>::iterator flow, Duration now) {
        m_flows.splice(m_flows.end(), m_flows, flow);
        flow->lastSeen = now;
        return flow->value;
    }

    void ForgetIdle(Duration now) {
        while (!m_flows.empty() && now - m_flows.front().lastSeen >= kIdleLimit) ForgetOldest();
    }

    void ForgetOldest() {
        m_index.erase(m_flows.front().key);
        m_flows.pop_front();
    }

    size_t m_capacity;
    std::list<Flow> m_flows;  // the one idle longest first
    std::unordered_map<FlowKey, typename std::list<Flow>::iterator, Hash> m_index;
};

}  // namespace ql
