#include <algorithm>

#include "actions/Alert.h"
#include "actions/export/ExportFormats.h"
#include "platform/SystemLog.h"

namespace ql {

std::string FormatWebTrendsLine(const Alert& alert) {
    const ActionPacket& packet = alert.Packet();
    std::string line = "id=firewall ";
    const auto add = [&line](std::string_view name, std::string_view captured) {
        std::string value = OneLine(captured);
        std::ranges::replace(value, '"', '\'');
        line += Format("%s=\"%s\" ", name, value);
    };

    add("time", FormatLocalTime(packet.startTime, "%Y-%m-%d %H:%M:%S"));
    const std::string host = LocalHostName();
    line += Format("fw=%.63s pri=6 ", host.empty() ? "unknown" : host);
    if (!packet.serviceName.empty()) add("proto", packet.serviceName);
    add("src", packet.clientIp.ToString());
    add("exQZClientMAC", packet.clientMac.ToString());
    add("SrcName", alert.ClientName());
    add("DstIP", packet.serverIp.ToString());
    add("exQZServerMAC", packet.serverMac.ToString());
    add("DstName", alert.ServerName());
    if (packet.titleId > 0) add("exQZTitle", alert.MiscText(packet.titleId));
    if (packet.urlPathId > 0) add("arg", alert.MiscText(packet.urlPathId));
    if (packet.userId > 0) add("User", alert.UserText(packet.userId));
    if (const std::optional<std::string> event = alert.EventName()) add("Rule", *event);
    add("Duration", std::to_string(packet.Duration()));
    add("sent", std::to_string(packet.clientBytes));
    add("rcvd", std::to_string(packet.serverBytes));
    return line + "\r\n";
}

}  // namespace ql
