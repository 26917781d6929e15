#include "stats/traffic/ServiceRules.h"

#include "app/KTAApp.h"
#include "dialogs/ExpressDefRuleDlg.h"
#include "stats/LiveList.h"

namespace ql {
namespace {

constexpr uint8_t kBroadcastOctet = 255;

/// A broadcast address stands for any station.
bool IsParticular(const std::optional<ActivityStation>& station) {
    return station && station->address.bytes.back() != kBroadcastOctet;
}

StationChoice ChoiceOf(const std::optional<ActivityStation>& station) {
    if (!IsParticular(station)) return kNoStation;
    return station->id == kNoStation ? StationChoice(station->address) : StationChoice(station->id);
}

ServiceChoice ChoiceOf(ServiceKey service) {
    if (!service.IsKnown()) return ServicePort{service.Protocol(), service.ServerPort()};
    if (service.flags & ServiceKey::kIsSessionType) return service.Type();
    return static_cast<ServiceId>(service.key);
}

RuleSide SideOf(const std::optional<ActivityStation>& station, const CStationTable& table) {
    if (!IsParticular(station)) return {};
    return {ChoiceOf(station), GetActivityStationName(*station, table)};
}

void RunServiceRule(CKTAApp& app, QWidget* parent, ServiceRuleMode mode, const ServiceUse& use) {
    if (RefuseWhileViewing(app.IsViewing(), parent)) return;
    const std::string service =
        FormatServiceName(use.service, ServiceNamesOf(app.GetEngine().rules), PortsShown::ServerOnly);
    CExpressDefRuleDlg(app, mode, ChoiceOf(use.service), service, SideOf(use.client, app.Data().clients),
                       SideOf(use.server, app.Data().servers), parent)
        .exec();
}

}  // namespace

QList<QAction*> AddServiceRuleCommands(CKTAApp& app, LiveListBase& list, ServiceRuleRights rights,
                                       const std::function<std::optional<ServiceUse>()>& chosen) {
    const auto hasPorts = [&app, chosen] {
        const std::optional<ServiceUse> use = chosen();
        const IpProtocol protocol = use ? use->service.Protocol() : IpProtocol::None;
        return !app.IsViewing() && (protocol == IpProtocol::Tcp || protocol == IpProtocol::Udp);
    };
    return {list.Commands().Add(
                {.text = "&Define Rule...",
                 .right = rights.define,
                 .icon = "rules",
                 .tip = "Log this service from now on",
                 .run = [&app, &list, chosen] { RunServiceRule(app, &list, ServiceRuleMode::Log, *chosen()); },
                 .enabled = hasPorts}),
            list.Commands().Add(
                {.text = "E&xclude Service...",
                 .right = rights.exclude,
                 .icon = "filter",
                 .tip = "Stop watching this service",
                 .run = [&app, &list, chosen] { RunServiceRule(app, &list, ServiceRuleMode::Exclude, *chosen()); },
                 .enabled = hasPorts})};
}

}  // namespace ql
