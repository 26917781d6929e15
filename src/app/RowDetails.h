// The details that a pop-up shows of one row of the statistics: a station, a service of its own, or a use of a
// service between two stations.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/Ids.h"
#include "store/activity/Activity.h"

namespace ql {

class CRulesDB;
class CStationTable;
struct WorkspaceData;

/// Label and value, in the order shown.
using DetailLines = std::vector<std::pair<std::string, std::string>>;

/// The MAC and IP addresses and the name of a station of that table.
DetailLines StationDetails(const CStationTable& table, const WorkspaceData& data, StationId station);
/// The ports, protocol and name of a service counted among the other services.
DetailLines ServiceDetails(const CRulesDB& rules, ServiceKey service);
/// The ports, name and protocol of a row of the recent activity.
DetailLines PortDetails(const CRulesDB& rules, const ActivityRow& row);

}  // namespace ql
