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

#include <vector>

namespace ql {

class CNSession;

using ConditionHandler = bool (*)(CNSession& session, CRulePacket& packet, const RuleParams& params);

struct ConditionMapEntry {
    Condition condition{};
    ConditionHandler handler = nullptr;
    /// A match marks the whole session as violated, so that its later children inherit the event.
    bool marksSession = false;
    /// Tested by immediate checks as well.
    bool immediate = false;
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

}  // namespace ql
