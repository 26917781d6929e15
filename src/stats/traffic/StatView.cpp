#include "stats/traffic/StatView.h"

#include <QContextMenuEvent>
#include <QHeaderView>

#include "app/KTAApp.h"
#include "app/RowDetails.h"
#include "core/Ascii.h"
#include "core/strings/Statistics.h"
#include "dialogs/StationDialogs.h"
#include "stats/graphs/StatGraph.h"

namespace ql {
namespace {

using enum SessionType;
constexpr std::array kProtocolColumns{Pop3, Imap, Smtp, Ftp, Http, Nntp, NntpPosting, NntpIncoming, Telnet, Other};
constexpr int kFirstProtocolColumn = 2;
constexpr int kTotalColumn = 1;
/// A graph needs this much room in the content pane.
constexpr int kLeastGraphSize = 100;
constexpr double kSameAmount = 0.01;

struct KindTexts {
    StringEntry nameColumn;
    const char* guidance;
};

/// In the order of the kinds.
constexpr std::array<KindTexts, 3> kKindTexts{{
    {Str::ClientBytesColumn, "Clients appear here with their traffic as soon as they are seen."},
    {Str::ServerBytesColumn, "Servers appear here with their traffic as soon as they are seen."},
    {Str::UserBytesColumn, "Users appear here with their traffic once they are known to be logged on at a client."},
}};

/// A table's totals mark a category that was never used as negative.
double BytesOf(const TrafficAmounts& amounts, SessionType protocol) {
    return std::max(amounts[static_cast<size_t>(protocol)], 0.0);
}

double SumOf(const TrafficAmounts& amounts) {
    double sum = 0;
    for (const SessionType protocol : kProtocolColumns) sum += BytesOf(amounts, protocol);
    return sum;
}

std::vector<Column<StatRow>> Columns(const StringEntry& nameColumn) {
    std::vector<Column<StatRow>> columns{
        {.title = QText(nameColumn), .width = 32, .text = [](const StatRow& row) { return DisplayLine(row.name); }},
        FigureColumn<StatRow>(QText(Str::TrafficTotal), 17, [](const StatRow& row) { return SumOf(row.amounts); }),
    };
    for (const SessionType protocol : kProtocolColumns) {
        columns.push_back(
            FigureColumn<StatRow>(DisplayLine(GetProtocolName(protocol)), 16,
                                  [protocol](const StatRow& row) { return BytesOf(row.amounts, protocol); }));
    }
    return columns;
}

/// "HTTP (World Wide Web)" names a channel "HTTP", and the title of its top stations "HTTP ".
QString BeforeParenthesis(const QString& title) {
    return title.left(title.indexOf('('));
}

QString ChannelName(const QString& title) {
    const QString name = BeforeParenthesis(title);
    return name.left(name.indexOf(' '));
}

}  // namespace

CStatView::CStatView(CKTAApp& app, Kind kind, CStatGraph* graph, QWidget* parent)
    : TrafficList(app, WindowKind::Statistics, Columns(kKindTexts[static_cast<size_t>(kind)].nameColumn), &StatRow::key,
                  kKindTexts[static_cast<size_t>(kind)].guidance, parent),
      m_kind(kind) {
    Model().SetStyle([](const StatRow& row, int column, int role) {
        return TrafficStyle(row.icon, row.key == kTotalsKey, column, role);
    });
    Model().BreakTiesBy(0);
    // Amounts are kept as single floats in the files.
    Model().TieWithin(kSameAmount);
    QList<QAction*> menu;
    if (graph && kind != Kind::Users) {
        menu = AddStationCommands(*graph) << nullptr;
    }
    SetMenu(menu << AddResetStatistics(app, *this));
    HideProtocols();
}

void CStatView::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Mouse) m_chosenColumn = std::max(columnAt(event->pos().x()), 0);
    TrafficList::contextMenuEvent(event);
}

QList<QAction*> CStatView::AddStationCommands(CStatGraph& graph) {
    QList<QAction*> actions{
        AddGraph(graph, GraphChoice::TopTotal,
                 {.text = "Top 5 Stations - &Total Traffic", .tip = "Chart the shares of the five busiest stations"}),
        AddGraph(graph, GraphChoice::TopPerProtocol,
                 {.text = "Top 5 Stations per &Protocol",
                  .tip = "Chart the five busiest stations of the protocol in the column clicked",
                  .enabled = [this] { return m_chosenColumn >= kFirstProtocolColumn; }}),
        AddGraph(graph, GraphChoice::Distribution,
                 {.text = "Protocol &Distribution", .tip = "Chart the share of each protocol in all the traffic"}),
        AddGraph(graph, GraphChoice::NetworkOverTime,
                 {.text = "&Network Traffic over Time", .tip = "Chart the traffic of each protocol, second by second"}),
        AddGraph(graph, GraphChoice::StationOverTime,
                 {.text = "&Station Traffic over Time",
                  .tip = "Chart the traffic of the chosen station, second by second",
                  .enabled = [this] { return IsStationChosen(); }}),
        nullptr,
    };
    actions << AddRowDetails(
        *this,
        {.text = "&Station Info...", .icon = "info", .tip = "Show the addresses and the name of the chosen station"},
        [this](int row) { return Model().KeyAt(row) != kTotalsKey; },
        [this](int row) {
            ShowRowDetails(*this, row, Icon(m_kind == Kind::Clients ? "client" : "server"),
                           StationDetails(Table(), m_app.Data(), static_cast<StationId>(Model().KeyAt(row))));
        });
    const auto chosenStation = [this]() -> std::optional<StationInfo> {
        if (!IsStationChosen()) return std::nullopt;
        return Table().GetStation(static_cast<StationId>(Model().KeyAt(SelectedRow())));
    };
    const StationSide side = m_kind == Kind::Servers ? StationSide::Server : StationSide::Client;
    actions << Commands().Add({.text = "Set &Nickname...",
                               .right = Command::SetNickname,
                               .tip = "Give the chosen station a name of your own",
                               .run =
                                   [this, side, chosenStation] {
                                       if (const auto station = chosenStation()) {
                                           if (RunSetNickname(m_app, side, station->id, this)) Refresh();
                                       }
                                   },
                               .enabled = [this] { return IsStationChosen(); }})
            << Commands().Add({.text = "Set &MAC address...",
                               .right = Command::ChangeStationMac,
                               .tip = "Give the chosen station another MAC address",
                               .run =
                                   [this, chosenStation] {
                                       if (const auto station = chosenStation()) {
                                           if (RunChangeMacAddress(m_app, station->ip, station->mac, {}, this)) {
                                               Refresh();
                                           }
                                       }
                                   },
                               .enabled = [this] { return IsStationChosen(); }});
    return actions;
}

QAction* CStatView::AddGraph(CStatGraph& graph, GraphChoice choice, CommandSpec spec) {
    spec.icon = "statistics";
    spec.run = [this, &graph, choice] { OpenGraph(graph, choice); };
    spec.enabled = [this, &graph, enabled = std::move(spec.enabled)] {
        const QSize room = graph.parentWidget()->size();
        return room.width() >= kLeastGraphSize && room.height() >= kLeastGraphSize && Model().rowCount() > 0 &&
               (!enabled || enabled());
    };
    return Commands().Add(std::move(spec));
}

void CStatView::OpenGraph(CStatGraph& graph, GraphChoice choice) {
    GraphSetup setup{
        .request = {.choice = choice},
        .source = m_kind == Kind::Servers ? "Graph of the server statistics" : "Graph of the client statistics"};
    const auto columnTitle = [this](int column) {
        return Model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    };
    if (choice == GraphChoice::TopTotal || choice == GraphChoice::TopPerProtocol) {
        const int column = choice == GraphChoice::TopTotal ? kTotalColumn : m_chosenColumn;
        if (column < kTotalColumn) return;
        header()->setSortIndicator(column, Qt::DescendingOrder);
        Model().sort(column, Qt::DescendingOrder);
        const int count = std::min(Model().rowCount() - 1, static_cast<int>(kTopStations));
        if (count < 1) return;
        if (column == kTotalColumn) {
            setup.request.protocols.assign(kProtocolColumns.begin(), kProtocolColumns.end());
            setup.title = QText(Str::GraphTopTotal, count);
        } else {
            setup.request.protocols = {kProtocolColumns[static_cast<size_t>(column - kFirstProtocolColumn)]};
            setup.title = QText(Str::GraphTopProtocol, count, BeforeParenthesis(columnTitle(column)).toStdString());
        }
        // The totals row is pinned on top.
        for (int row = 1; row <= count; ++row) {
            const StatRow& station = Model().At(row);
            setup.request.stations.push_back(static_cast<StationId>(station.key));
            setup.names << DisplayLine(station.name);
        }
    } else {
        for (const SessionType protocol : ShownProtocols()) {
            setup.request.protocols.push_back(protocol);
            setup.names << ChannelName(DisplayLine(GetProtocolName(protocol)));
        }
        if (setup.names.isEmpty()) return;
        setup.title = QText(choice == GraphChoice::Distribution ? Str::GraphDistribution : Str::GraphNetworkTraffic);
        if (choice == GraphChoice::StationOverTime) {
            const std::optional<StatRow> station = Chosen();
            if (!station || station->key == kTotalsKey) return;
            setup.request.stations = {static_cast<StationId>(station->key)};
            setup.title = QText(Str::GraphStationTraffic, station->name);
        }
    }
    graph.Open(Table(), std::move(setup));
}

const CStationTable& CStatView::Table() const {
    return m_kind == Kind::Servers ? m_app.Data().servers : m_app.Data().clients;
}

std::vector<SessionType> CStatView::ShownProtocols() const {
    std::vector<SessionType> shown;
    for (int column = kFirstProtocolColumn; const SessionType protocol : kProtocolColumns) {
        if (!isColumnHidden(column++)) shown.push_back(protocol);
    }
    return shown;
}

bool CStatView::IsStationChosen() const {
    const int row = SelectedRow();
    return row >= 0 && Model().KeyAt(row) != kTotalsKey;
}

void CStatView::OnCleared() {
    HideProtocols();
    Refresh();
}

void CStatView::TakeChanges() {
    Changes<StatRow> changes = m_kind == Kind::Users ? UserChanges() : StationChanges();
    const TrafficAmounts totals = Totals();
    // The totals also count stations that are not monitored, so they may change when no row does.
    const StatRow* shown = Model().Find(kTotalsKey);
    const bool totalsChanged = shown && !changes.whole ? shown->amounts != totals : SumOf(totals) > 0;
    if (totalsChanged || !changes.rows.empty()) {
        changes.rows.push_back(
            {.key = kTotalsKey, .name = std::string(Trim(Str::TrafficTotal.text)), .amounts = totals});
    }
    Model().Apply(std::move(changes));
    ShowActiveProtocols();
}

Changes<StatRow> CStatView::StationChanges() const {
    const bool clients = m_kind == Kind::Clients;
    const CStationTable& table = clients ? m_app.Data().clients : m_app.Data().servers;
    return table.ChangesSince(Model().Seen()).Map([clients](StationRow& row) {
        return StatRow{static_cast<uint32_t>(row.station.id), std::move(row.station.name),
                       clients ? "client" : "server", row.traffic.amounts};
    });
}

Changes<StatRow> CStatView::UserChanges() const {
    const WorkspaceData& data = m_app.Data();
    return data.loginUsers.ChangesSince(Model().Seen()).Map([&data](const LoginUserRow& row) {
        const auto [user, logon] = row.login;
        return StatRow{static_cast<uint64_t>(logon) << 32 | static_cast<uint32_t>(user), data.userNames.GetText(user),
                       logon == LogonKind::RemoteAccess ? "network" : "user", row.amounts};
    });
}

TrafficAmounts CStatView::Totals() const {
    const WorkspaceData& data = m_app.Data();
    if (m_kind == Kind::Users) return data.loginUsers.GetTotals();
    return (m_kind == Kind::Clients ? data.clients : data.servers).GetTotals();
}

void CStatView::HideProtocols() {
    for (int column = kFirstProtocolColumn; column < Model().columnCount(); ++column) hideColumn(column);
}

/// All three kinds show the same columns, and keep them through a reset.
void CStatView::ShowActiveProtocols() {
    for (const TrafficAmounts& totals : {m_app.Data().clients.GetTotals(), m_app.Data().servers.GetTotals()}) {
        for (int column = kFirstProtocolColumn; const SessionType protocol : kProtocolColumns) {
            if (BytesOf(totals, protocol) >= kLeastTraffic) showColumn(column);
            ++column;
        }
    }
}

}  // namespace ql
