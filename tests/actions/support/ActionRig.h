// An executer with real tables, logs and outbox, and rules that know one event and one service.
#pragma once

#include "actions/ActionExecuter.h"
#include "actions/ActionList.h"
#include "actions/Encryptor.h"
#include "actions/RuleDirectory.h"
#include "core/DllCaller.h"
#include "outbox/OutBox.h"
#include "store/lists/AlertList.h"
#include "store/log/SessionLogFolder.h"
#include "store/tables/StationTable.h"
#include "store/tables/TextTable.h"
#include "support/TestHome.h"

namespace ql {

struct OneRule : RuleDirectory, BlockerDefiner {
    static constexpr EventId kEvent = 6;
    static constexpr ServiceId kService = 4;

    RuleStrings GetRuleStrings(EventId id) const override;
    std::optional<Event> DescribeEvent(EventId id) const override;
    std::optional<Service> DescribeService(ServiceId id) const override;
    void RequestBlocker(CDefineBlockerRequest request) override { blockers.push_back(std::move(request)); }

    std::vector<CDefineBlockerRequest> blockers;
};

struct ActionRig {
    explicit ActionRig(size_t logWriters = 0)
        : executer{services, actions, encryptor,
                   [this](bool, const EventRecord& record, uint8_t) { filed.push_back(record); }, logWriters} {}

    // 2001-02-03 04:05:06, local time.
    static Seconds StartTime();

    // An action with an id of its own, already in the list.
    std::shared_ptr<Action> NewAction();
    // The match of a web request from "pc7", 10.0.0.7:1234, to "www.example.org", 203.0.113.9:80.
    ActionPacket Match(ActionPtr action, std::string_view title = "A page");
    // The end of such a session, which has left a log.
    ActionPacket SessionEnd(ActionPtr action);
    // Until the executer and the export thread are done with them.
    void Serve(std::vector<ActionPacket> packets);

    TestHome home;
    CMyNetwork network{home.settings};
    CStationTable clients{StationSide::Client, network, home.options, home.notices};
    CStationTable servers{StationSide::Server, network, home.options, home.notices};
    CTextTable users{TextTableKind::UserNames};
    CTextTable texts{TextTableKind::MiscTexts};
    SessionLogFolder logs{home.workspace.LogFolder(), CBlowfish(home.settings), home.notices};
    AlertList alerts{home.settings};
    OneRule rules;
    COutBox outbox{home.settings};
    CDllCaller libraries;
    ActionServices services{{clients, servers, users, texts, rules, logs},
                            network,
                            home.options,
                            home.settings,
                            home.notices,
                            alerts,
                            rules,
                            outbox,
                            libraries};
    CActionList actions;
    std::vector<EventRecord> filed;
    CEncryptor encryptor{logs};
    CActionExecuter executer;
};

}  // namespace ql
