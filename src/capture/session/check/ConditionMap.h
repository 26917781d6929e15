// The table by which a session class says which rule conditions it knows and how each is tested:
//
//     const ConditionMap& CFtpSession::GetConditionMap() const {
//         static const ConditionMap map{&CTcpSession::GetConditionMap(), {
//             {Condition::User, kCall<&CFtpSession::MatchUser>},
//             {.condition = Condition::SiteCommand, .handler = kSearch<MatchSiteCommand>, .marksSession = true},
//         }};
//         return map;
//     }
#pragma once

#include "capture/session/check/RulePacket.h"
#include "rules/Rule.h"

#include <span>
#include <vector>

namespace ql {

class CNSession;

using ConditionHandler = bool (*)(CNSession& session, CRulePacket& packet, const RuleParams& params);
/// The rules of several events of one condition, in the events' order.
using RulesParams = std::span<const RuleParams* const>;
/// Tests them all in one pass over the session's data, where the handler would pass over it once for each: the
/// position of the first that holds, else their number.
using ConditionGroupHandler = size_t (*)(CNSession& session, CRulePacket& packet, RulesParams rules);

struct ConditionMapEntry {
    Condition condition{};
    ConditionHandler handler = nullptr;
    /// A match marks the whole session as violated, so that its later children inherit the event.
    bool marksSession = false;
    /// Tested by immediate checks as well.
    bool immediate = false;
    /// Answers as the handler would, rule by rule; only for a condition that reads neither the packet's range nor its
    /// event.
    ConditionGroupHandler groupHandler = nullptr;

    bool IsTestedBy(CheckKind kind) const { return kind != CheckKind::Immediate || immediate; }
};

struct ConditionMap {
    const ConditionMap* base = nullptr;
    std::vector<ConditionMapEntry> entries;

    /// The map's own entry before the base's; null when neither knows the condition.
    const ConditionMapEntry* Find(Condition condition) const {
        for (const ConditionMapEntry& entry : entries) {
            if (entry.condition == condition) return &entry;
        }
        return base ? base->Find(condition) : nullptr;
    }
};

namespace detail {
template <class Session, class Function>
Session* OwnerOf(Function Session::*);
}  // namespace detail

/// The handler that calls a member `bool (CRulePacket&, const RuleParams&)` of the session's class.
template <auto Member>
inline constexpr ConditionHandler kCall = [](CNSession& session, CRulePacket& packet, const RuleParams& params) {
    return (static_cast<decltype(detail::OwnerOf(Member))>(&session)->*Member)(packet, params);
};

/// The group handler that calls a member `size_t (CRulePacket&, RulesParams)` of the session's class.
template <auto Member>
inline constexpr ConditionGroupHandler kCallGroup = [](CNSession& session, CRulePacket& packet, RulesParams rules) {
    return (static_cast<decltype(detail::OwnerOf(Member))>(&session)->*Member)(packet, rules);
};

}  // namespace ql
