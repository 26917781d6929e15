// What the lists of traffic figures have in common: a totals row and the reset.
#pragma once

#include "controls/CornerButton.h"
#include "stats/LiveList.h"
#include "store/tables/Traffic.h"

namespace ql {

/// The key of a totals row. No station, user or service has it.
inline constexpr ListModelBase::Key kTotalsKey = ~ListModelBase::Key{0};

/// A row's icon, and bold type for the totals.
QVariant TrafficStyle(const char* icon, bool isTotals, int column, int role);

/// "Reset Statistics", which needs the same right in every list.
QAction* AddResetStatistics(CKTAApp& app, LiveListBase& list);

/// Shows the details of a row beside the mouse, or beside the row when the keyboard asked.
void ShowRowDetails(ListView& list, int row, const QIcon& icon,
                    const std::vector<std::pair<std::string, std::string>>& lines);

/// A command that shows the details of the selected row, also on a double click. `show` gets the row.
QAction* AddRowDetails(LiveListBase& list, CommandSpec spec, std::function<bool(int)> hasDetails,
                       std::function<void(int)> show);

/// A column of byte or packet counts, which sorts by the figure.
template <class Row>
Column<Row> FigureColumn(QString title, int width, std::function<double(const Row&)> figure) {
    return {.title = std::move(title),
            .width = width,
            .text = [figure](const Row& row) { return QString::fromStdString(FormatCount(figure(row))); },
            .number = figure};
}

template <class Row>
class TrafficList : public LiveList<Row> {
protected:
    TrafficList(CKTAApp& app, WindowKind window, std::vector<Column<Row>> columns, typename ListModel<Row>::KeyOf keyOf,
                QString guidance, QWidget* parent)
        : LiveList<Row>(app, window, std::move(columns), std::move(keyOf), std::move(guidance), parent) {
        this->setSelectionMode(ListView::SingleSelection);
        this->Model().Pin(kTotalsKey);
        new CCornerButton(this);
    }
};

}  // namespace ql
