// An event is one line of the policy: it binds a rule to a client, a server, an action and an effective time.
#pragma once

#include <atomic>
#include <memory>

#include "actions/Action.h"
#include "rules/NetObject.h"
#include "rules/Rule.h"

namespace ql {

enum class BlockerKind : uint16_t;

/// What an event's row refers to. A deleted event has none of them, any other has all.
struct EventParts {
    NetObjectPtr client{};
    NetObjectPtr server{};
    RulePtr rule{};
    ActionPtr action{};
};

/// Nothing of it changes but whether it is enabled, so any thread may ask it without a lock.
class CQZEvent {
public:
    CQZEvent(EventRow row, EventParts parts);

    EventId Id() const { return m_row.id; }
    const std::string& Name() const { return m_row.name; }
    const std::string& Description() const { return m_row.description; }
    EventType Type() const { return m_row.type; }
    bool RanksBefore(const CQZEvent& other) const;

    const NetObjectPtr& GetClient() const { return m_parts.client; }
    const NetObjectPtr& GetServer() const { return m_parts.server; }
    const RulePtr& GetRule() const { return m_parts.rule; }
    const ActionPtr& GetAction() const { return m_parts.action; }
    const CEffeTim& GetEffeTim() const { return m_row.time; }

    bool IsDeleted() const { return m_row.deleted; }
    /// Neither deleted nor disabled.
    bool IsEnabled() const { return m_enabled.load(std::memory_order_relaxed); }
    /// An event that is deleted, or whose rule or action is, stays off.
    void Enable(bool enable);
    bool IsActiveNow() const { return IsActiveAt(WeekMinute::Now()); }
    bool IsActiveAt(WeekMinute now) const { return IsEnabled() && m_row.time.IsActive(now); }

    /// These three are not for deleted events. An empty user name is none.
    bool IsForService(ServiceId service) const { return m_serviceId == service; }
    bool MatchClient(Ipv4Address address, MacAddress mac, std::string_view user) const {
        return m_parts.client->Match(address, mac, user);
    }
    bool MatchServer(Ipv4Address address, MacAddress mac) const { return m_parts.server->Match(address, mac); }

    /// The action blocks, and the rule is of a kind that can.
    bool IsBlocking() const { return m_blocking; }
    bool HasBlockPassThrough() const { return m_passThrough; }
    /// The driver holds a blocker for it.
    bool HasDriverBlocker() const { return m_blocking && m_parts.rule->blockKind != BlockKind::BySession; }
    BlockerKind DriverBlockerKind() const;
    /// False for what is off, and for what the driver blocks alone.
    bool NeedsSessionCheck() const { return IsEnabled() && !IsLeftToDriver(); }
    /// The driver blocks it alone, so no session ever checks it, whether it is enabled or not.
    bool IsLeftToDriver() const { return HasDriverBlocker() && !m_passThrough; }

    /// Sends its capture filter and its blocker; both start inactive.
    void AddToDriver(CaptureDriver& driver, std::string_view defaultBlockMessage) const;

private:
    void AddBlockerToDriver(CaptureDriver& driver, std::string_view defaultBlockMessage) const;

    const EventRow m_row;
    const EventParts m_parts;
    const ServiceId m_serviceId;
    const bool m_blocking;
    const bool m_passThrough;
    std::atomic<bool> m_enabled = false;
};

using EventPtr = std::shared_ptr<CQZEvent>;

}  // namespace ql
