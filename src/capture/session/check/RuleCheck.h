// Finds the first event that a session matches. It remembers the events that concern the session, its candidates,
// and how far each has searched the session's data.
#pragma once

#include "capture/session/SessionEndpoints.h"
#include "capture/session/check/ConditionMap.h"
#include "capture/session/check/ParserRules.h"
#include "capture/session/check/RulePacket.h"
#include "platform/Clock.h"

#include <functional>

namespace ql {

class CTextTable;

class RuleCheck {
public:
    /// What decides whether an event concerns the session.
    struct Subject {
        uint32_t sessionType;  ///< one bit of SessionTypeMask
        ServiceId service;
        const SessionEndpoints& endpoints;
        const CTextTable& userNames;
        /// The conditions that the session knows. An event of another condition can never match it.
        const ConditionMap& conditions;
    };
    /// Whether the event's rule holds, by the session's entry for its condition.
    using ConditionTest = std::function<bool(const ConditionMapEntry&, const CRule&, CRulePacket&)>;
    /// Of the rules of an entry with a group handler: the position of the first that holds, else their number.
    using GroupTest = std::function<size_t(const ConditionMapEntry&, RulesParams, CRulePacket&)>;

    /// Null when none matches. The event lives as long as this object is not used again. Of the candidates whose
    /// condition has a group handler, only the one that the group names is asked whether it holds.
    const CQZEvent* FindMatch(const RuleList& rules, const Subject& subject, CRulePacket& packet,
                              const ConditionTest& holds, const GroupTest& firstHolding);
    /// Among the candidates, else in the list; null when it is in neither.
    const CQZEvent* FindEvent(const RuleList& rules, EventId id) const;

private:
    struct Candidate {
        const CQZEvent* event;
        const ConditionMapEntry* entry;  ///< of its rule's condition
        FragmentNumber searchedEnd = 0;  ///< its condition has seen every fragment before this one
    };

    struct Groups;

    /// Of a candidate whose condition has a group handler: false when the group answers that it does not hold.
    bool GroupMayHold(size_t position, uint32_t group, CRulePacket& packet, const GroupTest& firstHolding,
                      Groups& groups) const;
    bool NeedsSelection(const RuleList& rules, const CRulePacket& packet) const;
    void SelectCandidates(const RuleList& rules, const Subject& subject);
    /// From the list's general events and those filed under the client's address.
    void ChooseCandidates(const RuleList& rules, const Subject& subject, const OrderedEvents::Positions& filed);
    /// Where only events for anybody can concern the session: the choice that the thread made for the last session of
    /// the same kind, if any, else a new one that it keeps.
    void TakeCommonChoice(const RuleList& rules, const Subject& subject);

    RuleList m_rules;  ///< keeps the candidates alive
    std::vector<Candidate> m_candidates;
    /// Some event concerned the session, even if none of them is one that it could match.
    bool m_concerned = false;
    Duration m_selectedAt{};
};

}  // namespace ql
