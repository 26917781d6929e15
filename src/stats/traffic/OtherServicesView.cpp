#include "stats/traffic/OtherServicesView.h"

#include "app/KTAApp.h"
#include "app/RowDetails.h"
#include "core/strings/Statistics.h"
#include "stats/traffic/ServiceRules.h"

namespace ql {

COtherServicesView::COtherServicesView(CKTAApp& app, QWidget* parent)
    : TrafficList(app, WindowKind::OtherServices, Columns(app, this), &ServiceShare::key,
                  "Traffic of services other than mail, news, web, FTP and Telnet appears here.", parent) {
    Model().SetStyle([](const ServiceShare& row, int column, int role) {
        return TrafficStyle("service", row.key == kTotalsKey, column, role);
    });
    const auto chosen = [this]() -> std::optional<ServiceUse> {
        const std::optional<ServiceShare> row = Chosen();
        if (!row || row->key == kTotalsKey) return std::nullopt;
        return ServiceUse{.service = row->service};
    };
    QAction* details = AddRowDetails(
        *this, {.text = "D&etails", .icon = "info", .tip = "Show the ports, the protocol and the name of the service"},
        [this](int row) { return Model().KeyAt(row) != kTotalsKey; },
        [this, &app](int row) {
            ShowRowDetails(*this, row, Icon("service"), ServiceDetails(app.GetEngine().rules, Model().At(row).service));
        });
    SetMenu(AddServiceRuleCommands(app, *this, {Command::DefineRuleForService, Command::ExcludeService}, chosen)
            << details << nullptr << AddResetStatistics(app, *this));
}

std::vector<Column<ServiceShare>> COtherServicesView::Columns(CKTAApp& app, const COtherServicesView* view) {
    const auto name = [names = ServiceNamesOf(app.GetEngine().rules)](const ServiceShare& row) {
        if (row.key == kTotalsKey) return QText(Str::TrafficTotal).trimmed();
        return DisplayLine(FormatServiceName(row.service, names, PortsShown::ServerOnly));
    };
    const auto share = [view](const ServiceShare& row) {
        // Nothing counted yet is no share at all.
        const double part = view->m_total <= 0 ? 0 : row.bytes < view->m_total ? row.bytes / view->m_total : 1;
        return QString::asprintf("%.3f", part * 100);
    };
    return {{.title = QText(Str::OtherServiceColumn), .width = 32, .text = name},
            FigureColumn<ServiceShare>(QText(Str::OtherServiceBytesColumn), 17, &ServiceShare::bytes),
            {.title = QText(Str::OtherServiceShareColumn), .width = 16, .text = share, .number = &ServiceShare::bytes}};
}

void COtherServicesView::TakeChanges() {
    const COtherServicesTable& table = m_app.Data().otherServices;
    Changes<ServiceShare> changes = table.ChangesSince(Model().Seen()).Map([](const OtherServiceRow& row) {
        return ServiceShare{row.service.Packed(), {row.service.key, ServiceKeyToFlags(row.service.keyWord)}, row.bytes};
    });
    m_total = table.GetTotal();
    if (!changes.rows.empty()) changes.rows.push_back({.key = kTotalsKey, .bytes = m_total});
    Model().Apply(std::move(changes));
}

}  // namespace ql
