#include "app/RowDetails.h"

#include <fmt/format.h>

#include "app/Engine.h"
#include "app/workspace/WorkspaceData.h"
#include "core/Trace.h"
#include "core/strings/Statistics.h"

namespace ql {
namespace {

/// Stands between the two ends of a port range.
constexpr std::string_view kRangeDash = "\u2013";

std::string PortsText(const std::vector<PortRange>& ranges) {
    if (ranges.empty()) return {};
    const PortRange& first = ranges.front();
    std::string text =
        first.low == first.high ? std::to_string(first.low) : fmt::format("{}{}{} ", first.low, kRangeDash, first.high);
    if (ranges.size() > 1) text += "...";
    return text;
}

}  // namespace

DetailLines StationDetails(const CStationTable& table, const WorkspaceData& data, StationId station) {
    const std::optional<StationInfo> info = table.GetStation(station);
    if (!info)
        return {{"MAC address:", ""}, {"IP address:", ""}, {"DNS name (nickname):", std::string(kUnknownStationName)}};
    const NetworkDefinition& network = data.network.Definition();
    const bool internal = CountsAsInternal(network.Classify(info->ip));
    const MacAddress& mac = info->mac;
    const std::string macText = internal
                                    ? fmt::format("{:02X}:{:02X}:{:02X}:{:02X}:{:02X}:{:02X}", mac.bytes[0],
                                                  mac.bytes[1], mac.bytes[2], mac.bytes[3], mac.bytes[4], mac.bytes[5])
                                    : Text(Str::ExternalSite);
    const std::string ipText =
        network.dynamicIpAssignment && internal ? Text(Str::DynamicAddress) : info->ip.ToString();
    const std::string name = info->name == ipText ? Text(Str::NotResolved) : info->name;
    return {{"MAC address:", macText}, {"IP address:", ipText}, {"DNS name (nickname):", name}};
}

DetailLines ServiceDetails(const CRulesDB& rules, ServiceKey service) {
    std::string ports;
    std::string name;
    if (service.IsKnown() && (service.flags & ServiceKey::kIsSessionType) == 0) {
        const auto found = rules.Services().FindById(static_cast<ServiceId>(service.key));
        if (!found) {
            TraceWrite("Error: Invalid ServiceID:%d in show session.\r\n", service.key);
        } else {
            ports = PortsText(found->ranges);
            name = FormatServiceName(service, ServiceNamesOf(rules));
        }
    } else if (service.IsKnown()) {
        name = FormatServiceName(service, ServiceNamesOf(rules));
    } else {
        ports = FormatServiceName(service, ServiceNamesOf(rules), PortsShown::ServerOnly);
        name = Text(Str::UnknownService);
    }
    return {{"Ports:", ports}, {"Protocol:", std::string(IpProtocolName(service.Protocol()))}, {"Service name:", name}};
}

DetailLines PortDetails(const CRulesDB& rules, const ActivityRow& row) {
    return {{"Server Port:", std::to_string(row.serverPort)},
            {"Client Port:", std::to_string(row.clientPort)},
            {"Service Name:", FormatServiceName(row.service, ServiceNamesOf(rules))},
            {"Protocol:", std::string(IpProtocolName(row.service.Protocol()))}};
}

}  // namespace ql
