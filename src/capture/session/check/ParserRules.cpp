#include "capture/session/check/ParserRules.h"

#include "rules/EventTable.h"

namespace ql {

void ParserRules::LoadRules(const CEventTable& events, ParserId parser) {
    Publish(events.EventsOfParser(parser));
}

void ParserRules::Publish(std::vector<EventPtr> events) {
    const std::lock_guard lock(m_mutex);
    m_loaded = std::make_shared<std::vector<EventPtr>>(std::move(events));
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
