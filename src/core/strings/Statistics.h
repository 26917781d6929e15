// The texts of the statistics, alert and violation windows.
#pragma once

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry ClientsTab{11448, "Clients"};
inline constexpr StringEntry ServersTab{11449, "Servers"};
inline constexpr StringEntry UsersTab{11472, "Users"};
inline constexpr StringEntry RecentActivityTab{11746, "Recent activity"};
inline constexpr StringEntry OtherServicesTab{12210, "Other services"};
inline constexpr StringEntry NewActivityTab{11613, "New network activity"};

inline constexpr StringEntry ClientBytesColumn{11465, "Client/Bytes"};
inline constexpr StringEntry ServerBytesColumn{11471, "Server/Bytes"};
inline constexpr StringEntry UserBytesColumn{11502, "User/Bytes"};
inline constexpr StringEntry TrafficTotal{11470, " Total"};

inline constexpr StringEntry ActivityServiceColumn{11739, "Service"};
inline constexpr StringEntry ActivityServerColumn{11740, "Server"};
inline constexpr StringEntry ActivityClientColumn{11741, "Client"};
inline constexpr StringEntry ActivityPacketsColumn{11742, "Number of packets"};
inline constexpr StringEntry ActivityBytesColumn{11743, "Number of bytes"};

inline constexpr StringEntry OtherServiceColumn{12211, "Service"};
inline constexpr StringEntry OtherServiceBytesColumn{12212, "Number of bytes"};
inline constexpr StringEntry OtherServiceShareColumn{12213, "Percentage (%)"};

inline constexpr StringEntry GraphSeconds{11519, "Seconds"};
inline constexpr StringEntry GraphOthers{11520, "Others"};
inline constexpr StringEntry GraphTopTotal{11521, "Top %d stations - total traffic"};
inline constexpr StringEntry GraphTopProtocol{11522, "Top %d stations - %s"};
inline constexpr StringEntry GraphDistribution{11523, "Current protocol distribution"};
inline constexpr StringEntry GraphStationTraffic{11524, "%s - network traffic in progress"};
inline constexpr StringEntry GraphNetworkTraffic{11525, "Total network traffic in progress"};

inline constexpr StringEntry InternalStatTitle{12399, "Internal Statistic Info"};
inline constexpr StringEntry InternalStatTopics{12301, "Topics"};
inline constexpr StringEntry InternalStatCurrent{12302, "Current"};
inline constexpr StringEntry InternalStatAverage{12303, "Average"};
inline constexpr StringEntry InternalStatMax{12304, "Max"};

inline constexpr StringEntry UnknownService{11972, "Unknown service"};
inline constexpr StringEntry DynamicAddress{11783, "Dynamic"};
inline constexpr StringEntry ExternalSite{11784, "External site"};
inline constexpr StringEntry NotResolved{11785, "not resolved"};

inline constexpr StringEntry ExcludeServiceLead{11915, "Exclude service"};
inline constexpr StringEntry LogServiceLead{11916, "Log all data for service"};

inline constexpr StringEntry NewActivityCopyCut{12258, "Only first 64K bytes of your selection copied."};
inline constexpr StringEntry NewActivityPrintHeader{11652, "New network activity detected at %.20s\r\n\r\n"};

inline constexpr StringEntry AlertsTitle{11799, "Alert Messages"};
inline constexpr StringEntry AlertRuleColumn{11800, "Rule Name"};
inline constexpr StringEntry AlertActionColumn{11801, "Action Name"};
inline constexpr StringEntry AlertTimeColumn{11802, "Time"};

inline constexpr StringEntry ViolationsTitle{11810, "Detected security violations"};
inline constexpr StringEntry ViolationTypeColumn{11812, "Viol. Type"};
inline constexpr StringEntry ViolationFirstColumn{11813, "First detected"};
inline constexpr StringEntry ViolationLastColumn{11814, "Last detected"};
inline constexpr StringEntry ViolationCommentColumn{11815, "Comment"};

inline constexpr StringEntry DetectionRulesViewOnly{
    11762, "Quenderlane-3 is running in a view-only mode.\nYour changes will not be saved."};

}  // namespace ql::Str
