#include "store/statistics/ReportData.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "platform/Database.h"
#include "store/statistics/DumpFormat.h"

namespace ql {
namespace {

constexpr std::string_view kOtherStations = "Other stations";

/// The kinds of traffic rows that a report by this key sums.
std::string_view RowKindsOf(UsageBy by) {
    switch (by) {
        case UsageBy::Server:
            return "1";
        case UsageBy::User:
            return "2, 3";
        case UsageBy::Protocol:
        case UsageBy::Client:
            break;
    }
    return "0";
}

std::string NameQueryOf(UsageBy by) {
    switch (by) {
        case UsageBy::Protocol:
            return "SELECT Name FROM Protocols WHERE Id = ?";
        case UsageBy::User:
            return "SELECT Name FROM Users WHERE Id = ?";
        case UsageBy::Client:
            return "SELECT coalesce(nullif(Name, ''), Ip) AS Name FROM Stations WHERE Kind = 0 AND Id = ?";
        case UsageBy::Server:
            break;
    }
    return "SELECT coalesce(nullif(Name, ''), Ip) AS Name FROM Stations WHERE Kind = 1 AND Id = ?";
}

std::string NameOf(const Database& database, UsageBy by, int64_t key) {
    if (by != UsageBy::Protocol && key == kOtherStationsRow) return std::string(kOtherStations);
    Rows rows = database.Query(NameQueryOf(by), {key});
    if (rows.Next() && !rows.IsNull("Name") && !rows.Text("Name").empty()) return rows.Text("Name");
    return (by == UsageBy::Protocol ? "Protocol " : by == UsageBy::User ? "User " : "Station ") + std::to_string(key);
}

/// A snapshot's name of a station, user, text or event: the columns that it is looked up by.
constexpr std::string_view kClient =
    "coalesce((SELECT coalesce(nullif(Name, ''), Ip) FROM Clients WHERE Id = {0} LIMIT 1), '')";
constexpr std::string_view kServer =
    "coalesce((SELECT coalesce(nullif(Name, ''), Ip) FROM Servers WHERE Id = {0} LIMIT 1), '')";
constexpr std::string_view kUser = "coalesce((SELECT Name FROM Users WHERE Id = {0} AND {0} <> 0 LIMIT 1), '')";
constexpr std::string_view kText = "coalesce((SELECT Text FROM Texts WHERE Id = {0} AND {0} <> 0 LIMIT 1), '')";
constexpr std::string_view kEvent = "coalesce((SELECT Name FROM Events WHERE Id = {0} LIMIT 1), '')";
constexpr std::string_view kProtocol = "coalesce((SELECT Name FROM Protocols WHERE Id = {0} LIMIT 1), '')";

std::string Lookup(std::string_view pattern, std::string_view column) {
    std::string sql(pattern);
    for (size_t at; (at = sql.find("{0}")) != std::string::npos;) sql.replace(at, 3, column);
    return sql;
}

Database OpenSnapshot(const Path& snapshot) {
    return Database(snapshot, Database::Mode::ReadOnly);
}

}  // namespace

UsageReport ReadUsageOverTime(const Path& statistics, UsageBy by) {
    const Database database(statistics, Database::Mode::ReadOnly);
    UsageReport report;
    std::map<uint32_t, size_t> frameIndex;
    for (Rows rows = database.Query("SELECT DISTINCT FrameTime FROM Frames ORDER BY FrameTime"); rows.Next();) {
        frameIndex.emplace(static_cast<uint32_t>(rows.Int64("FrameTime")), report.frames.size());
        report.frames.push_back(static_cast<uint32_t>(rows.Int64("FrameTime")));
    }
    const std::string keyColumn = by == UsageBy::Protocol ? "Protocol" : "Id";
    const std::string sql = "SELECT FrameTime, " + keyColumn + " AS Key, total(Growth) AS Growth FROM Traffic WHERE " +
                            "Kind IN (" + std::string(RowKindsOf(by)) + ") GROUP BY FrameTime, Key";
    std::map<int64_t, UsageSeries> series;
    for (Rows rows = database.Query(sql); rows.Next();) {
        const auto frame = frameIndex.find(static_cast<uint32_t>(rows.Int64("FrameTime")));
        if (frame == frameIndex.end()) continue;
        UsageSeries& row = series[rows.Int64("Key")];
        row.growth.resize(report.frames.size());
        const double growth = std::stod(rows.Text("Growth"));
        row.growth[frame->second] += growth;
        row.total += growth;
    }
    for (auto& [key, row] : series) {
        if (row.total < 0.1) continue;
        row.name = NameOf(database, by, key);
        report.series.push_back(std::move(row));
    }
    std::ranges::stable_sort(report.series, std::greater{}, &UsageSeries::total);
    return report;
}

std::vector<BlockedRow> ReadBlockedEvents(const Path& snapshot) {
    const Database database = OpenSnapshot(snapshot);
    const std::string sql = "SELECT StartTime, " + Lookup(kClient, "Client") + " AS ClientName, " +
                            Lookup(kServer, "Server") + " AS ServerName, " + Lookup(kEvent, "EventId") +
                            " AS EventName, " + Lookup(kText, "Url") + " AS UrlText, " + Lookup(kUser, "ClientUser") +
                            " AS UserName FROM Blocks ORDER BY StartTime";
    std::vector<BlockedRow> blocked;
    for (Rows rows = database.Query(sql); rows.Next();) {
        blocked.push_back({.time = static_cast<uint32_t>(rows.Int64("StartTime")),
                           .client = rows.Text("ClientName"),
                           .server = rows.Text("ServerName"),
                           .event = rows.Text("EventName"),
                           .url = rows.Text("UrlText"),
                           .user = rows.Text("UserName")});
    }
    return blocked;
}

std::vector<SessionRow> ReadSessions(const Path& snapshot) {
    const Database database = OpenSnapshot(snapshot);
    const std::string sql = "SELECT StartTime, LastTime, " + Lookup(kProtocol, "TreeCode") + " AS ProtocolName, " +
                            Lookup(kClient, "Client") + " AS ClientName, " + Lookup(kServer, "Server") +
                            " AS ServerName, " + "coalesce(nullif(" + Lookup(kUser, "User") + ", ''), " +
                            Lookup(kUser, "ClientUser") + ") AS UserName, " + "coalesce(nullif(" +
                            Lookup(kText, "Url") + ", ''), " + Lookup(kText, "Title") + ") AS TextOf, " +
                            Lookup(kEvent, "EventId") + " AS EventName FROM Sessions ORDER BY StartTime";
    std::vector<SessionRow> sessions;
    for (Rows rows = database.Query(sql); rows.Next();) {
        sessions.push_back({.start = static_cast<uint32_t>(rows.Int64("StartTime")),
                            .last = static_cast<uint32_t>(rows.Int64("LastTime")),
                            .protocol = rows.Text("ProtocolName"),
                            .client = rows.Text("ClientName"),
                            .server = rows.Text("ServerName"),
                            .user = rows.Text("UserName"),
                            .text = rows.Text("TextOf"),
                            .event = rows.Text("EventName")});
    }
    return sessions;
}

std::vector<ViolationText> ReadViolations(const Path& snapshot) {
    const Database database = OpenSnapshot(snapshot);
    std::vector<ViolationText> violations;
    for (Rows rows = database.Query("SELECT * FROM Violations ORDER BY FirstTime"); rows.Next();) {
        violations.push_back({.first = static_cast<uint32_t>(rows.Int64("FirstTime")),
                              .last = static_cast<uint32_t>(rows.Int64("LastTime")),
                              .kind = rows.Text("Kind"),
                              .comment = rows.Text("Comment")});
    }
    return violations;
}

std::string ReportTime(uint32_t time) {
    const std::time_t when = time;
    std::tm local{};
    localtime_r(&when, &local);
    char text[64]{};
    std::strftime(text, sizeof text, "%b %d %Y %H:%M:%S", &local);
    return text;
}

}  // namespace ql
