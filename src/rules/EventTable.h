// All events of the rules database, in the order in which they are tried.
#pragma once

#include "rules/QZEvent.h"
#include "rules/SentStates.h"

namespace ql {

class CEventTable : public ObjectList<CQZEvent> {
public:
    /// Takes its place by priority and order.
    void Add(const EventPtr& event);

    /// What a parser's sessions are checked against: the events of its services that are not deleted, with the
    /// driver's pass-through blockers last.
    std::vector<EventPtr> EventsOfParser(ParserId parser) const;

    /// Into a driver with empty tables, pass-through blockers first. The next PushStates sends every state.
    void AddAllToDriver(CaptureDriver& driver, std::string_view defaultBlockMessage);
    /// Sends the active states that have changed, and clears the flag of a DNS service that some event logs.
    bool PushStates(CaptureDriver& driver, DnsFlags& excluded);

private:
    std::mutex m_pushMutex;
    SentStates m_sent;
};

}  // namespace ql
