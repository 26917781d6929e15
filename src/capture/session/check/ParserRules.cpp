#include "capture/session/check/ParserRules.h"

#include <algorithm>

#include "rules/EventTable.h"

namespace ql {

OrderedEvents::OrderedEvents(std::vector<EventPtr> events) : m_events(std::move(events)) {
    m_traits.reserve(m_events.size());
    for (const EventPtr& event : m_events) {
        const CRule& rule = *event->GetRule();
        m_traits.push_back({.sessionTypeMask = rule.sessionTypeMask,
                            .service = rule.service->id,
                            .condition = rule.condition,
                            .leftToDriver = event->IsLeftToDriver(),
                            .anyClient = event->GetClient()->MatchesEverybody(),
                            .anyServer = event->GetServer()->MatchesEverybody()});
    }
    for (Position position = 0; position < m_events.size(); ++position) {
        const NetObjectPtr& client = m_events[position]->GetClient();
        const std::optional<Ipv4Address> address = client ? client->SoleAddress() : std::nullopt;
        (address ? m_byClientAddress[*address] : m_general).push_back(position);
    }
    m_generalIsForAnybody = std::ranges::all_of(
        m_general, [this](Position position) { return m_traits[position].anyClient && m_traits[position].anyServer; });
}

const OrderedEvents::Positions& OrderedEvents::FiledUnder(Ipv4Address client) const {
    static const Positions kNone;
    const auto filed = m_byClientAddress.find(client);
    return filed == m_byClientAddress.end() ? kNone : filed->second;
}

void ParserRules::LoadRules(const CEventTable& events, ParserId parser) {
    Publish(events.EventsOfParser(parser));
}

void ParserRules::Publish(std::vector<EventPtr> events) {
    auto loaded = std::make_shared<const OrderedEvents>(std::move(events));
    const std::lock_guard lock(m_mutex);
    m_loaded = std::move(loaded);
    m_changed = true;
}

const RuleList& ParserRules::Current() {
    if (m_changed) {
        const std::lock_guard lock(m_mutex);
        m_current = m_loaded;
        m_changed = false;
    }
    return m_current;
}

}  // namespace ql
