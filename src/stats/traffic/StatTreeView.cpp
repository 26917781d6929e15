#include "stats/traffic/StatTreeView.h"

#include "app/KTAApp.h"
#include "app/RowDetails.h"
#include "core/strings/Statistics.h"
#include "stats/traffic/ServiceRules.h"
#include "views/NodeIcons.h"

namespace ql {
namespace {

std::vector<Column<ActivityRow>> Columns(CKTAApp& app) {
    const auto station = [](const StringEntry& title, ActivityStation ActivityRow::*side, const CStationTable& table) {
        return Column<ActivityRow>{.title = QText(title), .width = 28, .text = [side, &table](const ActivityRow& row) {
                                       return DisplayLine(GetActivityStationName(row.*side, table));
                                   }};
    };
    const auto service = [names = ServiceNamesOf(app.GetEngine().rules)](const ActivityRow& row) {
        return DisplayLine(FormatServiceName(row.service, names));
    };
    return {{.title = QText(Str::ActivityServiceColumn), .width = 32, .text = service},
            station(Str::ActivityServerColumn, &ActivityRow::server, app.Data().servers),
            station(Str::ActivityClientColumn, &ActivityRow::client, app.Data().clients),
            FigureColumn<ActivityRow>(QText(Str::ActivityPacketsColumn), 16, &ActivityRow::packets),
            FigureColumn<ActivityRow>(QText(Str::ActivityBytesColumn), 16, &ActivityRow::bytes)};
}

}  // namespace

CStatTreeView::CStatTreeView(CKTAApp& app, QWidget* parent)
    : TrafficList(app, WindowKind::RecentActivity, Columns(app), &ActivityRow::id,
                  "Who used which service in the last minutes appears here.", parent) {
    SetIcons([](const ActivityRow& row) { return ProtocolIcon(row.service.Type()); });
    const auto chosen = [this]() -> std::optional<ServiceUse> {
        const std::optional<ActivityRow> row = Chosen();
        if (!row) return std::nullopt;
        return ServiceUse{row->service, row->client, row->server};
    };
    QAction* ports = AddRowDetails(
        *this,
        {.text = "Port &Information...", .icon = "info", .tip = "Show the ports and the service of the chosen row"},
        [](int) { return true; },
        [this, &app](int row) {
            const ActivityRow& use = Model().At(row);
            ShowRowDetails(*this, row, ProtocolIcon(use.service.Type()), PortDetails(app.GetEngine().rules, use));
        });
    SetMenu(AddServiceRuleCommands(app, *this, {Command::DefineRuleForActivity, Command::ExcludeActivity}, chosen)
            << ports << nullptr << AddResetStatistics(app, *this));
}

void CStatTreeView::TakeChanges() {
    Model().Apply(m_app.Data().recentActivity.ChangesSince(Model().Seen()));
}

}  // namespace ql
