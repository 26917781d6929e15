#include "stats/traffic/StatView.h"

#include "app/KTAApp.h"
#include "core/Ascii.h"
#include "core/strings/Statistics.h"

namespace ql {
namespace {

using enum SessionType;
constexpr std::array kProtocolColumns{Pop3, Imap, Smtp, Ftp, Http, Nntp, NntpPosting, NntpIncoming, Telnet, Other};
constexpr int kFirstProtocolColumn = 2;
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

}  // namespace

CStatView::CStatView(CKTAApp& app, Kind kind, QWidget* parent)
    : TrafficList(app, WindowKind::Statistics, Columns(kKindTexts[static_cast<size_t>(kind)].nameColumn), &StatRow::key,
                  kKindTexts[static_cast<size_t>(kind)].guidance, parent),
      m_kind(kind) {
    Model().SetStyle([](const StatRow& row, int column, int role) {
        return TrafficStyle(row.icon, row.key == kTotalsKey, column, role);
    });
    Model().BreakTiesBy(0);
    // Amounts are kept as single floats in the files.
    Model().TieWithin(kSameAmount);
    SetMenu({AddResetStatistics(app, *this)});
    HideProtocols();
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
