#include "views/NodeLabels.h"

#include <algorithm>

#include "actions/RuleDirectory.h"
#include "app/workspace/WorkspaceData.h"
#include "core/Options.h"
#include "core/strings/Views.h"
#include "core/text/CodePage.h"

namespace ql {
namespace {

constexpr size_t kLongestUserName = 95;
constexpr int kUserAfterStation = 1;

std::string ProtocolLabel(TreeCode code) {
    const std::string name(GetProtocolName(SessionType{code.Protocol()}));
    return code.IsActivityLog() ? name + Text(Str::ActivityLogSuffix) : name;
}

std::string StartTimeLabel(const NodeValues& leaf) {
    const Seconds start = leaf.key;
    if (!leaf.IsEnded()) return Text(Str::SessionStartedOn, SessionTimeText(start));
    const std::chrono::hh_mm_ss duration(std::chrono::seconds(std::max<Seconds>(leaf.lastTime - start, 0)));
    return Text(Str::SessionWithDuration, SessionTimeText(start), duration.hours().count(), duration.minutes().count(),
                duration.seconds().count());
}

}  // namespace

std::string LabelText(std::string_view captured) {
    std::string text = ToDisplayUtf8(captured);
    std::ranges::replace_if(
        text, [](char byte) { return static_cast<uint8_t>(byte) < ' '; }, ' ');
    return text;
}

std::string SessionTimeText(Seconds time) {
    return FormatLocalTime(time, "%a %b %d %H:%M:%S");
}

std::string NodeLabels::GetNodeLabel(const NodeValues& node) const {
    switch (node.Kind()) {
        case NodeKind::Protocol:
            return ProtocolLabel({node.key});
        case NodeKind::Client:
            return ClientName(node.key, node.detail);
        case NodeKind::Server:
            return ServerName(node.key, node.detail);
        case NodeKind::User:
        case NodeKind::Recipient:
            return LabelText(m_data.userNames.GetText(node.key));
        case NodeKind::Newsgroup:
        case NodeKind::Title:
            return MiscText(node.key);
        case NodeKind::StartTime:
            return StartTimeLabel(node);
        case NodeKind::Rule:
            return LabelText(m_rules.GetRuleStrings(node.Event()).name);
        case NodeKind::Service:
            return ServiceName(SessionType::Other, node.key);
        default:
            return {};
    }
}

std::string NodeLabels::FormatUserLabel(TextId user, std::string station) const {
    if (user <= 0 || !m_data.options.ShowsUserStatistics()) return station;
    const std::string stored = m_data.userNames.GetText(user);
    const std::string name = stored == kUnknownText ? "Unknown User" : LabelText(stored.substr(0, kLongestUserName));
    return m_data.options.userViewLayout == kUserAfterStation ? Format("%s <%s>", station, name)
                                                              : Format("<%s> %s", name, station);
}

std::string NodeLabels::FormatUrlRecord(const UrlRecord& url, bool ownHost) const {
    const std::string host = ownHost ? MiscText(url.host) : ServerName(url.host);
    return Format("%s%s:%d%s", MiscText(url.scheme), host, +url.port, MiscText(url.path));
}

std::string NodeLabels::ClientName(StationId client, TextId user) const {
    return FormatUserLabel(user, LabelText(m_data.clients.GetNameById(client)));
}

std::string NodeLabels::ServerName(StationId server, TextId requestedHost) const {
    return requestedHost > 0 ? MiscText(requestedHost) : LabelText(m_data.servers.GetNameById(server));
}

std::string NodeLabels::ServiceName(SessionType type, ServiceId service) const {
    if (type != SessionType::Other) return std::string(GetProtocolName(type));
    const auto known = m_rules.DescribeService(service);
    return LabelText(GetProtocolName(type, known ? std::optional(known->name) : std::nullopt));
}

std::string NodeLabels::MiscText(TextId id) const {
    return LabelText(m_data.miscTexts.GetText(id));
}

}  // namespace ql
