#include "stats/traffic/TrafficList.h"

#include <QCursor>

#include "app/KTAApp.h"
#include "controls/InfoPopup.h"
#include "controls/PlainText.h"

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

void ShowRowDetails(ListView& list, int row, const QIcon& icon,
                    const std::vector<std::pair<std::string, std::string>>& lines) {
    QList<std::pair<QString, QString>> shown;
    for (const auto& [label, value] : lines) shown.append({DisplayLine(label), DisplayLine(value)});
    const QRect cell = list.visualRect(list.model()->index(row, 0));
    const QPoint at =
        list.viewport()->underMouse() || !cell.isValid() ? QCursor::pos() : list.viewport()->mapToGlobal(cell.center());
    InfoPopup::Show(&list, at, icon, {}, shown);
}

QAction* AddRowDetails(LiveListBase& list, CommandSpec spec, std::function<bool(int)> hasDetails,
                       std::function<void(int)> show) {
    spec.run = [&list, hasDetails, show] {
        if (const int row = list.SelectedRow(); row >= 0 && hasDetails(row)) show(row);
    };
    spec.enabled = [&list, hasDetails] { return list.SelectedRow() >= 0 && hasDetails(list.SelectedRow()); };
    QObject::connect(&list, &QAbstractItemView::doubleClicked, &list, [hasDetails, show](const QModelIndex& index) {
        if (hasDetails(index.row())) show(index.row());
    });
    return list.Commands().Add(std::move(spec));
}

}  // namespace ql
