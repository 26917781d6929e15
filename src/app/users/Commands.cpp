#include "app/users/Commands.h"

#include <algorithm>
#include <initializer_list>

namespace ql {

bool NeedsAdministrator(WindowKind window, Command command) {
    using enum Command;
    const auto among = [command](std::initializer_list<Command> refused) {
        return std::ranges::count(refused, command) > 0;
    };
    switch (window) {
        case WindowKind::MainFrame:
            return among({Close, Clear, Save, Pause, Options, NTAccount, WorkstationUsers, UserViewOptions}) ||
                   among({OpenWorkspace, SaveWorkspace, NewWorkspace, SwitchWorkspace, DeleteLogFiles}) ||
                   among({MonitorRules, IntrusionRules, ActiveContentRules, DetectionRules, MailContentRules, UrlRules,
                          CustomizeUrlList, ExcludeServices, Definitions, BlockDoom, BlockQuake}) ||
                   among({Query, StartReporter, TakeSnapshot, CopyStatistics, StartReportScheduler}) ||
                   among({UpdateVirusLibrary, UpdateUrlList, UpdateIntrusionRules, SendEmailNotification});
        case WindowKind::ContentView:
            return among({DefineUrlBlocker, ToggleRule, EditRule, DefineBlocker, UrlCategories, DisableBlocker});
        case WindowKind::SessionTree:
            return among({DeleteSessions});
        case WindowKind::ActiveSessions:
            return among({TerminateSession, ViewSessionLog});
        case WindowKind::DetailFrame:
            return among({ClearList});
        case WindowKind::AlertList:
            return among({DeleteAlerts, ClearList});
        case WindowKind::ViolationList:
            return among({ClearList, DeleteUnmarked, DeleteViolations, ChangeViolationMac, IgnorePair});
        case WindowKind::Statistics:
            return among({ResetStatistics, SetNickname, ChangeStationMac});
        case WindowKind::RecentActivity:
            return among({ExcludeActivity, DefineRuleForActivity});
        case WindowKind::OtherServices:
            return among({ExcludeService, DefineRuleForService});
        case WindowKind::NewActivity:
            return among({ClearView});
    }
    return true;
}

}  // namespace ql
