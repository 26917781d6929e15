// The rules of a first run, loaded in a temporary home, with short ways to add to the policy.
#pragma once

#include "actions/Action.h"
#include "driver/CaptureDriver.h"
#include "engines/OemsDll.h"
#include "rules/RulesDB.h"
#include "store/tables/StationTable.h"
#include "support/TestHome.h"

namespace ql {

/// Logs with content.
Action LogAction();
/// Logs and blocks.
Action BlockAction(std::string message = "Blocked", bool passThrough = false);

struct EventDraft {
    std::string service = "HTTP";  ///< by name
    Condition condition = Condition::SessionEnd;
    std::vector<RuleParamRow> params{};
    /// Tell apart the kinds of one condition; by default the parser's first that the action can use.
    std::optional<uint32_t> sessionTypeMask{};
    /// Its rule and action are filled in. It ranks before the catch-all events.
    EventRow event{};
};

/// Writes the event with its rule and action into the rules database of `rules`; loading them is the caller's.
EventId AddEvent(const CRulesDB& rules, Database& database, const CKTAStrCrypt& coder, EventDraft draft, Action action);

/// The Add functions write rows; `rules.Initialize()` loads them.
struct TestRules {
    explicit TestRules(TestHome& testHome);

    ServicePtr Service(std::string_view name) const;
    Database& Db();

    NetObjectId AddObject(NetObjectRow object);
    EventId AddEvent(EventDraft draft, Action action = LogAction());

    TestHome& home;
    CMyNetwork network{home.settings};
    CStationTable clients{StationSide::Client, network, home.options, home.notices};
    CStationTable servers{StationSide::Server, network, home.options, home.notices};
    CaptureDriver driver;
    COemsDll engines{home.settings};
    CRulesDB rules{
        {home.settings, home.options, home.workspace, home.coder, network, clients, servers, driver, engines}};

private:
    std::unique_ptr<Database> m_database;
};

}  // namespace ql
