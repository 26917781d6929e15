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

/// What a check works out for all its candidates at once: which are active, and the candidates of each condition with
/// a group handler that it will ask, in their order, with the position of the one that holds once the group is asked.
struct RuleCheck::Groups {
    static constexpr uint32_t kInactive = UINT32_MAX;
    static constexpr uint32_t kAlone = UINT32_MAX - 1;

    struct Group {
        const ConditionMapEntry* entry = nullptr;
        std::vector<const RuleParams*> rules;
        std::vector<size_t> positions;
        bool asked = false;
        size_t holding = 0;
    };

    /// Of each candidate: inactive, asked alone, or the position of its group.
    std::vector<uint32_t> roles;
    /// The first `count` are this check's; the others keep their room for later checks.
    std::vector<Group> all;
    size_t count = 0;

    /// Sessions of one kind share their candidates, and many checks fall in one minute: what the last check worked
    /// out serves again while the list lives and the candidates are the same and all enabled, which may change at any
    /// time.
    void Gather(const RuleList& rules, std::span<const Candidate> candidates, WeekMinute now) {
        if (IsSameAsLast(rules, candidates, now)) {
            for (size_t at = 0; at < count; ++at) all[at].asked = false;
            return;
        }
        GatherAnew(candidates, now);
        const bool allEnabled =
            std::ranges::all_of(candidates, [](const Candidate& c) { return c.event->IsEnabled(); });
        m_last = {allEnabled ? rules : RuleList(), now.day, now.minute};
        m_lastCandidates.clear();
        for (const Candidate& candidate : candidates) m_lastCandidates.emplace_back(candidate.event, candidate.entry);
    }

private:
    struct Key {
        std::weak_ptr<const OrderedEvents> rules;
        uint16_t day = 0;
        uint16_t minute = 0;
    };

    bool IsSameAsLast(const RuleList& rules, std::span<const Candidate> candidates, WeekMinute now) const {
        if (m_last.day != now.day || m_last.minute != now.minute || m_lastCandidates.size() != candidates.size() ||
            m_last.rules.expired() || m_last.rules.owner_before(rules) || rules.owner_before(m_last.rules)) {
            return false;
        }
        for (size_t at = 0; at < candidates.size(); ++at) {
            const Candidate& candidate = candidates[at];
            if (m_lastCandidates[at] != std::pair(candidate.event, candidate.entry) || !candidate.event->IsEnabled())
                return false;
        }
        return true;
    }

    void GatherAnew(std::span<const Candidate> candidates, WeekMinute now) {
        roles.resize(candidates.size());
        count = 0;
        for (size_t position = 0; position < candidates.size(); ++position) {
            const Candidate& candidate = candidates[position];
            if (!candidate.event->IsActiveAt(now)) {
                roles[position] = kInactive;
            } else if (!candidate.entry->groupHandler) {
                roles[position] = kAlone;
            } else {
                const uint32_t group = GroupOf(candidate.entry);
                all[group].rules.push_back(&candidate.event->GetRule()->params);
                all[group].positions.push_back(position);
                roles[position] = group;
            }
        }
    }

    uint32_t GroupOf(const ConditionMapEntry* entry) {
        for (size_t at = 0; at < count; ++at) {
            if (all[at].entry == entry) return static_cast<uint32_t>(at);
        }
        if (count == all.size()) all.emplace_back();
        Group& group = all[count];
        group.entry = entry;
        group.rules.clear();
        group.positions.clear();
        group.asked = false;
        return static_cast<uint32_t>(count++);
    }

    /// Of the check that worked out what these members hold; no list when one of its candidates was disabled.
    Key m_last;
    std::vector<std::pair<const CQZEvent*, const ConditionMapEntry*>> m_lastCandidates;
};

const CQZEvent* RuleCheck::FindMatch(const RuleList& rules, const Subject& subject, CRulePacket& packet,
                                     const ConditionTest& holds, const GroupTest& firstHolding) {
    if (NeedsSelection(rules, packet)) SelectCandidates(rules, subject);
    const FragmentRange range = packet.range;
    // One check happens at one time: every candidate is asked about the same minute. A session may meet many checks:
    // the thread keeps the room of what they work out for the next.
    thread_local Groups t_groups;
    Groups& groups = t_groups;
    groups.Gather(m_rules, m_candidates, WeekMinute::Now());
    for (size_t position = 0; position < m_candidates.size(); ++position) {
        const uint32_t role = groups.roles[position];
        if (role == Groups::kInactive) continue;
        Candidate& candidate = m_candidates[position];
        const auto searched = [&] {
            if (packet.kind == CheckKind::Block && candidate.searchedEnd >= range.first) {
                candidate.searchedEnd = range.end;
            }
        };
        // Once a group has answered, its other candidates need no call.
        const Groups::Group* group = role == Groups::kAlone ? nullptr : &groups.all[role];
        if (group && group->asked && group->holding != position) {
            searched();
            continue;
        }
        const CQZEvent& event = *candidate.event;
        packet.eventId = event.Id();
        packet.range = {packet.IsClosing() ? candidate.searchedEnd : range.first, range.end};
        const bool mayHold = !group || group->asked || GroupMayHold(position, role, packet, firstHolding, groups);
        if (mayHold && holds(*candidate.entry, *event.GetRule(), packet)) return &event;
        searched();
    }
    return nullptr;
}

/// A group is asked at its first candidate about all of them. Its condition reads nothing that differs between them,
/// and the handler confirms the one that it names.
bool RuleCheck::GroupMayHold(size_t position, uint32_t group, CRulePacket& packet, const GroupTest& firstHolding,
                             Groups& groups) const {
    Groups::Group& members = groups.all[group];
    if (!members.entry->IsTestedBy(packet.kind)) return false;
    if (!members.asked) {
        const size_t first = firstHolding(*members.entry, members.rules, packet);
        members.holding = first < members.positions.size() ? members.positions[first] : m_candidates.size();
        members.asked = true;
    }
    return members.holding == position;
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
