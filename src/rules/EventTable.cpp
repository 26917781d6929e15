#include "rules/EventTable.h"

#include <functional>

#include "driver/CaptureDriver.h"

namespace ql {
namespace {

bool PassesThroughDriver(const EventPtr& event) {
    return event->HasBlockPassThrough() && event->GetRule()->blockKind != BlockKind::BySession;
}

bool IsLive(const CQZEvent& event) {
    return !event.IsDeleted();
}

}  // namespace

void CEventTable::Add(const EventPtr& event) {
    Insert(event->Id(), event, [](const EventPtr& a, const EventPtr& b) { return a->RanksBefore(*b); });
}

std::vector<EventPtr> CEventTable::EventsOfParser(ParserId parser) const {
    std::vector<EventPtr> events = FindAll([parser](const CQZEvent& event) {
        return IsLive(event) && event.GetRule()->service->parser.parserId == parser;
    });
    std::stable_partition(events.begin(), events.end(), std::not_fn(PassesThroughDriver));
    return events;
}

void CEventTable::AddAllToDriver(CaptureDriver& driver, std::string_view defaultBlockMessage) {
    const std::lock_guard lock(m_pushMutex);
    std::vector<EventPtr> events = FindAll(IsLive);
    std::stable_partition(events.begin(), events.end(), PassesThroughDriver);
    for (const EventPtr& event : events) event->AddToDriver(driver, defaultBlockMessage);
    m_sent.Forget();
}

bool CEventTable::PushStates(CaptureDriver& driver, DnsFlags& excluded) {
    const std::lock_guard lock(m_pushMutex);
    std::vector<FilterState> filters;
    std::vector<BlockerState> blockers;
    for (const EventPtr& event : FindAll(IsLive)) {
        if (event->IsEnabled() && !event->IsBlocking()) excluded.SetFor(*event->GetRule()->service, false);
        const bool active = event->IsActiveNow();
        if (!m_sent.UpdateActiveState(event->Id(), active)) continue;
        filters.push_back({EventFilterId(event->Id()), active});
        if (event->HasDriverBlocker()) blockers.push_back({event->Id(), event->DriverBlockerKind(), active});
    }
    if (!filters.empty()) driver.SetFilterStates(filters);
    if (!blockers.empty()) driver.SetBlockerStates(blockers);
    return !filters.empty();
}

}  // namespace ql
