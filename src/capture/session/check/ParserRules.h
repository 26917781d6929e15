// The events that concern one parser, in the order in which they are tried.
#pragma once

#include "rules/ParserEntry.h"
#include "rules/QZEvent.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ql {

class CEventTable;

/// The events in the order in which they are tried. Those whose client is one plain address are filed under it as
/// well, so that a session passes over the events of other clients without asking each of them.
class OrderedEvents {
public:
    using Position = uint32_t;  ///< in All()
    using Positions = std::vector<Position>;

    /// What never changes of an event and decides whether it concerns a session, side by side for all of them, so that
    /// a session passes over those of other kinds without reading the events themselves.
    struct Traits {
        uint32_t sessionTypeMask = 0;
        ServiceId service = 0;
        Condition condition{};
        bool leftToDriver = false;  ///< no session checks it
        bool anyClient = false;     ///< its client and server match every station
        bool anyServer = false;
    };

    OrderedEvents() = default;
    explicit OrderedEvents(std::vector<EventPtr> events);

    const std::vector<EventPtr>& All() const { return m_events; }
    const CQZEvent& At(Position position) const { return *m_events[position]; }
    const Traits& TraitsAt(Position position) const { return m_traits[position]; }
    /// Rising positions: of the events that may concern any client, and of those whose client is this address.
    const Positions& General() const { return m_general; }
    const Positions& FiledUnder(Ipv4Address client) const;
    /// Whether every event that may concern any client concerns every client and server.
    bool GeneralIsForAnybody() const { return m_generalIsForAnybody; }

private:
    std::vector<EventPtr> m_events;
    std::vector<Traits> m_traits;
    Positions m_general;
    bool m_generalIsForAnybody = true;
    std::unordered_map<Ipv4Address, Positions> m_byClientAddress;
};

/// Never changed: loading makes a new list, and a session holds on to the one that it chose its candidates from.
using RuleList = std::shared_ptr<const OrderedEvents>;

class ParserRules {
public:
    /// From any thread.
    void LoadRules(const CEventTable& events, ParserId parser);
    /// While the thread is not running.
    void FreeRules() {
        Publish({});
        Current();
    }

    /// For the parser's thread; takes no lock while nothing changes.
    const RuleList& Current();

private:
    void Publish(std::vector<EventPtr> events);

    RuleList m_current = std::make_shared<const OrderedEvents>();
    std::mutex m_mutex;
    RuleList m_loaded;
    std::atomic<bool> m_changed = false;
};

}  // namespace ql
