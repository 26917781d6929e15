// Finds the first event that a session matches. It remembers the events that concern the session, its candidates,
// and how far each has searched the session's data.
#pragma once

#include "capture/session/SessionEndpoints.h"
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
    };
    using ConditionTest = std::function<bool(const CRule&, CRulePacket&)>;

    /// Null when none matches. The event lives as long as this object is not used again.
    const CQZEvent* FindMatch(const RuleList& rules, const Subject& subject, CRulePacket& packet,
                              const ConditionTest& holds);
    /// Among the candidates, else in the list; null when it is in neither.
    const CQZEvent* FindEvent(const RuleList& rules, EventId id) const;

private:
    struct Candidate {
        const CQZEvent* event;
        FragmentNumber searchedEnd = 0;  ///< its condition has seen every fragment before this one
    };

    bool NeedsSelection(const RuleList& rules, const CRulePacket& packet) const;
    void SelectCandidates(const RuleList& rules, const Subject& subject);

    RuleList m_rules;  ///< keeps the candidates alive
    std::vector<Candidate> m_candidates;
    Duration m_selectedAt{};
};

}  // namespace ql
