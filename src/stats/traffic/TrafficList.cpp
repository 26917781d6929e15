#include "stats/traffic/TrafficList.h"

#include "app/KTAApp.h"

namespace ql {

QVariant TrafficStyle(const char* icon, bool isTotals, int column, int role) {
    if (role == Qt::DecorationRole && column == 0) return isTotals ? Icon("statistics", Tone::Accent) : Icon(icon);
    if (role != Qt::FontRole || !isTotals) return {};
    QFont bold;
    bold.setBold(true);
    return bold;
}

QAction* AddResetStatistics(CKTAApp& app, LiveListBase& list) {
    auto* commands = new CommandSet(app.User(), WindowKind::Statistics, &list);
    return commands->Add({.text = "&Reset Statistics",
                          .right = Command::ResetStatistics,
                          .icon = "clear",
                          .tip = "Set the figures of all statistics back to zero",
                          .run = [&app, &list] {
                              app.Data().ResetStatistics();
                              list.Refresh();
                          }});
}

}  // namespace ql
