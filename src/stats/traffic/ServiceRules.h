// The commands that make a logging rule, or an exclusion, of the service in a row.
#pragma once

#include <optional>

#include "controls/CommandSet.h"
#include "store/activity/Activity.h"

namespace ql {

class CKTAApp;
class LiveListBase;

struct ServiceUse {
    ServiceKey service{};
    /// Without one: any station.
    std::optional<ActivityStation> client;
    std::optional<ActivityStation> server;
};

struct ServiceRuleRights {
    Command define;
    Command exclude;
};

/// "Define Rule" and "Exclude Service". `chosen` tells what the selected row stands for.
QList<QAction*> AddServiceRuleCommands(CKTAApp& app, LiveListBase& list, ServiceRuleRights rights,
                                       const std::function<std::optional<ServiceUse>()>& chosen);

}  // namespace ql
