#include "capture/session/check/RuleCheck.h"

#include "core/Merged.h"
#include "store/tables/TextTable.h"

#include <algorithm>
#include <array>

namespace ql {
namespace {

/// Network objects learn addresses while a session lasts, so one without candidates asks again now and then.
constexpr Duration kReselectionInterval = 1s;

/// The session's entries of the conditions met so far. A list has few conditions among its many events, so each is
/// looked up in the session's map about once.
class ConditionLookup {
public:
    explicit ConditionLookup(const ConditionMap& map) : m_map(map) {}

    const ConditionMapEntry* Find(Condition condition) {
        Slot& slot = m_slots[static_cast<uint32_t>(condition) % m_slots.size()];
        if (!slot.known || slot.condition != condition) slot = {true, condition, m_map.Find(condition)};
        return slot.entry;
    }

private:
    struct Slot {
        bool known = false;
        Condition condition{};
        const ConditionMapEntry* entry = nullptr;
    };

    const ConditionMap& m_map;
    std::array<Slot, 16> m_slots{};
};

}  // namespace

const CQZEvent* RuleCheck::FindMatch(const RuleList& rules, const Subject& subject, CRulePacket& packet,
                                     const ConditionTest& holds, const GroupTest& firstHolding) {
    if (NeedsSelection(rules, packet)) SelectCandidates(rules, subject);
    const FragmentRange range = packet.range;
    // One check happens at one time: every candidate is asked about the same minute.
    const WeekMinute now = WeekMinute::Now();
    GroupAnswers answers;
    for (size_t position = 0; position < m_candidates.size(); ++position) {
        Candidate& candidate = m_candidates[position];
        const CQZEvent& event = *candidate.event;
        if (!event.IsActiveAt(now)) continue;
        packet.eventId = event.Id();
        packet.range = {packet.IsClosing() ? candidate.searchedEnd : range.first, range.end};
        const bool mayHold =
            !candidate.entry->groupHandler || GroupMayHold(position, now, packet, firstHolding, answers);
        if (mayHold && holds(*candidate.entry, *event.GetRule(), packet)) return &event;
        if (packet.kind == CheckKind::Block && candidate.searchedEnd >= range.first) candidate.searchedEnd = range.end;
    }
    return nullptr;
}

/// The group is asked at its first candidate about all of its candidates that the check will ask from there on. Its
/// condition reads nothing that differs between them, and the handler confirms the one that it names.
bool RuleCheck::GroupMayHold(size_t position, WeekMinute now, CRulePacket& packet, const GroupTest& firstHolding,
                             GroupAnswers& answers) const {
    const ConditionMapEntry* entry = m_candidates[position].entry;
    if (!entry->IsTestedBy(packet.kind)) return false;
    const auto answered = std::ranges::find(answers, entry, &GroupAnswer::entry);
    if (answered != answers.end()) return answered->holding == position;

    std::vector<const RuleParams*> group;
    std::vector<size_t> positions;
    for (size_t other = position; other < m_candidates.size(); ++other) {
        const Candidate& candidate = m_candidates[other];
        if (candidate.entry != entry || !candidate.event->IsActiveAt(now)) continue;
        group.push_back(&candidate.event->GetRule()->params);
        positions.push_back(other);
    }
    const size_t first = firstHolding(*entry, group, packet);
    answers.push_back({entry, first < positions.size() ? positions[first] : m_candidates.size()});
    return first == 0;
}

const CQZEvent* RuleCheck::FindEvent(const RuleList& rules, EventId id) const {
    for (const Candidate& candidate : m_candidates) {
        if (candidate.event->Id() == id) return candidate.event;
    }
    for (const EventPtr& event : rules->All()) {
        if (event->Id() == id) return event.get();
    }
    return nullptr;
}

bool RuleCheck::NeedsSelection(const RuleList& rules, const CRulePacket& packet) const {
    if (rules != m_rules) return true;
    return !m_concerned && (packet.IsClosing() || Clock::Monotonic() - m_selectedAt >= kReselectionInterval);
}

void RuleCheck::SelectCandidates(const RuleList& rules, const Subject& subject) {
    m_rules = rules;
    m_selectedAt = Clock::Monotonic();
    m_candidates.clear();
    m_concerned = false;
    const OrderedEvents::Positions& filed = rules->FiledUnder(subject.endpoints.client.ip);
    if (filed.empty() && rules->GeneralIsForAnybody()) {
        TakeCommonChoice(rules, subject);
    } else {
        ChooseCandidates(rules, subject, filed);
    }
}

/// Then the choice depends on nothing but the list and the session's type, service and conditions.
void RuleCheck::TakeCommonChoice(const RuleList& rules, const Subject& subject) {
    struct Choice {
        std::weak_ptr<const OrderedEvents> rules;
        uint32_t sessionType = 0;
        ServiceId service = 0;
        const ConditionMap* conditions = nullptr;
        std::vector<Candidate> candidates;
        bool concerned = false;
    };
    thread_local Choice t_last;
    const bool same = !t_last.rules.expired() && !t_last.rules.owner_before(rules) &&
                      !rules.owner_before(t_last.rules) && t_last.sessionType == subject.sessionType &&
                      t_last.service == subject.service && t_last.conditions == &subject.conditions;
    if (!same) {
        ChooseCandidates(rules, subject, {});
        t_last = {rules, subject.sessionType, subject.service, &subject.conditions, m_candidates, m_concerned};
        return;
    }
    m_candidates = t_last.candidates;
    m_concerned = t_last.concerned;
}

void RuleCheck::ChooseCandidates(const RuleList& rules, const Subject& subject, const OrderedEvents::Positions& filed) {
    const PacketSide& client = subject.endpoints.client;
    const PacketSide& server = subject.endpoints.server;
    const TextId user = subject.endpoints.clientUser;
    const std::string userName = user > 0 ? subject.userNames.GetText(user) : std::string();
    ConditionLookup conditions(subject.conditions);
    const auto consider = [&](OrderedEvents::Position position) {
        const OrderedEvents::Traits& traits = rules->TraitsAt(position);
        if ((traits.sessionTypeMask & subject.sessionType) == 0 || traits.service != subject.service) return;
        const CQZEvent& event = rules->At(position);
        const bool concerned = (traits.anyClient || event.MatchClient(client.ip, client.mac, userName)) &&
                               (traits.anyServer || event.MatchServer(server.ip, server.mac));
        if (!concerned) return;
        m_concerned = true;
        // What the driver blocks alone, and a condition that the session does not know, would be tried in vain.
        const ConditionMapEntry* entry = traits.leftToDriver ? nullptr : conditions.Find(traits.condition);
        if (entry) m_candidates.push_back({&event, entry});
    };
    // The events of other client addresses cannot concern the session. Both lists rise, so merging them by position
    // keeps the order of the whole list.
    m_candidates.reserve(rules->General().size() + filed.size());
    VisitMerged(rules->General(), filed, std::identity{}, consider);
    // The list lives as long as the session, which may be one of very many.
    m_candidates.shrink_to_fit();
}

}  // namespace ql
