// The dialog in which one of the clients and servers seen so far is picked.
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <unordered_set>

#include "controls/ListView.h"
#include "core/Ascii.h"
#include "editor/forms/Forms.h"
#include "editor/widgets/Inputs.h"
#include "store/tables/StationTable.h"

namespace ql {
namespace {

std::vector<StationInfo> SeenStations(const EditorContext& context) {
    std::vector<StationInfo> stations;
    std::unordered_set<Ipv4Address> listed;
    for (const CStationTable* table : {&context.clients, &context.servers}) {
        for (StationRow& row : table->ChangesSince(0).rows) {
            if (!row.station.ip.IsZero() && listed.insert(row.station.ip).second) stations.push_back(row.station);
        }
    }
    return stations;
}

std::vector<Column<StationInfo>> StationColumns() {
    return {
        {.title = "Name", .width = 28, .text = [](const StationInfo& s) { return DisplayLine(s.name); }},
        {.title = "IP address", .width = 16, .text = [](const StationInfo& s) { return FromUtf8(s.ip.ToString()); }},
        {.title = "MAC address", .text = [](const StationInfo& s) { return FromUtf8(s.mac.ToString()); }}};
}

}  // namespace

std::optional<StationInfo> PickSeenStation(QWidget* parent, const EditorContext& context) {
    const std::vector<StationInfo> stations = SeenStations(context);
    ListModel<StationInfo> model(StationColumns(), [](const StationInfo& station) { return station.ip.HostOrder(); });

    QDialog dialog(parent);
    dialog.setWindowTitle("Stations Seen on the Network");
    dialog.resize(dialog.fontMetrics().horizontalAdvance('0') * 72, dialog.fontMetrics().height() * 24);
    QLineEdit* search = LineInput({}, "Search by name or address");
    auto* view = new ListView(&model, stations.empty() ? "No station has been seen yet." : "No station matches.");
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->sortByColumn(0, Qt::AscendingOrder);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(&dialog);
    for (QWidget* part : std::initializer_list<QWidget*>{search, view, buttons}) layout->addWidget(part);

    const auto enableOk = [&] { buttons->button(QDialogButtonBox::Ok)->setEnabled(view->HasSelection()); };
    const auto list = [&] {
        model.SetFilter([wanted = TrimmedText(*search)](const StationInfo& station) {
            return FindNoCase(station.name + ' ' + station.ip.ToString(), wanted) != std::string_view::npos;
        });
        model.SetRows(stations);
        if (model.rowCount() > 0) view->Select(model.KeyAt(0));
        enableOk();
    };
    const QObject scope;
    QObject::connect(search, &QLineEdit::textChanged, &scope, list);
    QObject::connect(view, &ListView::SelectionChanged, &scope, enableOk);
    QObject::connect(view, &ListView::doubleClicked, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    list();

    if (dialog.exec() != QDialog::Accepted || !view->HasSelection()) return std::nullopt;
    return model.At(view->SelectedRow());
}

}  // namespace ql
