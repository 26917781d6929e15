#include "stats/traffic/ServiceRules.h"

#include <QCheckBox>

#include "app/KTAApp.h"
#include "controls/MessageBoxes.h"
#include "core/strings/Rules.h"
#include "core/strings/Statistics.h"
#include "platform/Error.h"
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

QString NameOf(const std::optional<ActivityStation>& station, const CStationTable& table) {
    return IsParticular(station) ? DisplayLine(GetActivityStationName(*station, table)) : QText(Str::AnyStation);
}

std::unique_ptr<QMessageBox> MakeQuestion(CKTAApp& app, QWidget* parent, const StringEntry& lead,
                                          const ServiceUse& use) {
    const std::string service =
        FormatServiceName(use.service, ServiceNamesOf(app.GetEngine().rules), PortsShown::ServerOnly);
    const QString question = QText(lead) + ' ' + DisplayLine(service) +
                             "?\n\nClient: " + NameOf(use.client, app.Data().clients) +
                             "\nServer: " + NameOf(use.server, app.Data().servers);
    std::unique_ptr<QMessageBox> box(MakeMessageBox(parent, QMessageBox::Question, question));
    box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    return box;
}

void DefineRule(CKTAApp& app, QWidget* parent, const ServiceUse& use) {
    const auto box = MakeQuestion(app, parent, Str::LogServiceLead, use);
    box->setCheckBox(new QCheckBox("&Show content"));
    if (box->exec() != QMessageBox::Ok) return;
    if (!app.GetEngine().rules.DefineNewEvent(ChoiceOf(use.server), ChoiceOf(use.client), ChoiceOf(use.service),
                                              box->checkBox()->isChecked())) {
        throw Error("The rule could not be defined. The trace log says why.");
    }
}

void ExcludeService(CKTAApp& app, QWidget* parent, const ServiceUse& use) {
    if (MakeQuestion(app, parent, Str::ExcludeServiceLead, use)->exec() != QMessageBox::Ok) return;
    if (!app.GetEngine().rules.ExcludeService(ChoiceOf(use.server), ChoiceOf(use.client), ChoiceOf(use.service))) {
        throw Error("The service could not be excluded. The trace log says why.");
    }
}

}  // namespace

QList<QAction*> AddServiceRuleCommands(CKTAApp& app, LiveListBase& list, ServiceRuleRights rights,
                                       const std::function<std::optional<ServiceUse>()>& chosen) {
    const auto hasPorts = [&app, chosen] {
        const std::optional<ServiceUse> use = chosen();
        const IpProtocol protocol = use ? use->service.Protocol() : IpProtocol::None;
        return !app.IsViewing() && (protocol == IpProtocol::Tcp || protocol == IpProtocol::Udp);
    };
    return {list.Commands().Add({.text = "&Define Rule...",
                                 .right = rights.define,
                                 .icon = "rules",
                                 .tip = "Log this service from now on",
                                 .run = [&app, &list, chosen] { DefineRule(app, &list, *chosen()); },
                                 .enabled = hasPorts}),
            list.Commands().Add({.text = "E&xclude Service...",
                                 .right = rights.exclude,
                                 .icon = "filter",
                                 .tip = "Stop watching this service",
                                 .run = [&app, &list, chosen] { ExcludeService(app, &list, *chosen()); },
                                 .enabled = hasPorts})};
}

}  // namespace ql
