// The one way from an event id, built in or of the rules database, to its texts and its switch.
#pragma once

#include "actions/RuleDirectory.h"
#include "core/Records.h"
#include "engines/UrlCategories.h"
#include "rules/RuleCodes.h"

namespace ql {

class CRulesDB;
class CStationTable;
class CTextTable;

/// Callable from any thread.
class RuleTexts final : public RuleDirectory {
public:
    RuleTexts(CRulesDB& rules, const CStationTable& servers, const CTextTable& miscTexts)
        : m_rules(rules), m_servers(servers), m_miscTexts(miscTexts) {}

    RuleStrings GetRuleStrings(EventId id) const override;
    std::optional<Event> DescribeEvent(EventId id) const override;
    std::optional<Service> DescribeService(ServiceId id) const override;

    /// None for the built-in events and for an unknown id.
    EventType GetEventType(EventId id) const;
    /// The built-in events are always enabled.
    bool IsEventEnabled(EventId id) const;
    void ToggleEventEnabled(EventId id);

    /// With `ownHost` the record's host is a text id, else a server station.
    bool DefineURLBlockerForSession(EventId event, StationId client, UrlCategories categories, const UrlRecord& url,
                                    bool ownHost);

private:
    CRulesDB& m_rules;
    const CStationTable& m_servers;
    const CTextTable& m_miscTexts;
};

}  // namespace ql
