#include "store/statistics/StatDatabase.h"

#include <unistd.h>

#include "platform/Error.h"

namespace ql {
namespace {

constexpr std::string_view kStatSchema = R"(
CREATE TABLE IF NOT EXISTS Frames (FrameTime INTEGER, FrameCount INTEGER, LocalTime TEXT, Digest INTEGER UNIQUE);
CREATE TABLE IF NOT EXISTS Traffic (FrameTime INTEGER, Kind INTEGER, Id INTEGER, Protocol INTEGER, Growth REAL,
                                    Value REAL, Continuity INTEGER);
CREATE INDEX IF NOT EXISTS TrafficByFrame ON Traffic (FrameTime);
CREATE TABLE IF NOT EXISTS Stations (Kind INTEGER, Id INTEGER, Ip TEXT, Mac TEXT, Name TEXT, PRIMARY KEY (Kind, Id));
CREATE TABLE IF NOT EXISTS Users (Id INTEGER PRIMARY KEY, Name TEXT);
CREATE TABLE IF NOT EXISTS Protocols (Id INTEGER PRIMARY KEY, Name TEXT);
CREATE TABLE IF NOT EXISTS LastValues (Kind INTEGER, Id INTEGER, Protocol INTEGER, Value REAL,
                                       PRIMARY KEY (Kind, Id, Protocol));
)";

constexpr std::string_view kSnapshotSchema = R"(
CREATE TABLE Users (Id INTEGER, Name TEXT);
CREATE TABLE Texts (Id INTEGER, Text TEXT);
CREATE TABLE Clients (Id INTEGER, Ip TEXT, Mac TEXT, Name TEXT);
CREATE TABLE Servers (Id INTEGER, Ip TEXT, Mac TEXT, Name TEXT);
CREATE TABLE Sessions (TreeCode INTEGER, Client INTEGER, Server INTEGER, User INTEGER, SecondUser INTEGER,
                       GroupText INTEGER, Title INTEGER, StartTime INTEGER, EventId INTEGER, LastTime INTEGER,
                       ConnectedServer INTEGER, Url INTEGER, ClientUser INTEGER, Service INTEGER, HostName INTEGER);
CREATE TABLE Blocks (Server INTEGER, Client INTEGER, EventId INTEGER, StartTime INTEGER, HasLog INTEGER, Url INTEGER,
                     HostName INTEGER, ClientUser INTEGER);
CREATE TABLE Protocols (Id INTEGER, Name TEXT);
CREATE TABLE Events (Id INTEGER, Type INTEGER, Name TEXT);
CREATE TABLE Violations (FirstTime INTEGER, LastTime INTEGER, Kind TEXT, Comment TEXT);
)";

/// Which station table a frame's records are about: markers 23 tell nothing else.
class FrameSides {
public:
    void Note(const DumpRecord& record) {
        if (record.type == DumpType::AllServersFollow || record.type == DumpType::ServerStation) m_side = 1;
        if (const auto traffic = PayloadAs<TrafficRecord>(record); record.type == DumpType::TrafficValue && traffic) {
            if (traffic->kind == TrafficRowKind::Server) m_side = 1;
        }
        if (record.type == DumpType::StationCountersReset) {
            // The server table's marker follows the client table's.
            if (m_reset[0] && m_side == 0) m_side = 1;
            m_reset[m_side] = true;
        }
    }
    bool WasReset(TrafficRowKind kind) const {
        return kind == TrafficRowKind::Client ? m_reset[0] : kind == TrafficRowKind::Server && m_reset[1];
    }

private:
    int m_side = 0;
    bool m_reset[2]{};
};

/// FNV-1a: stable across runs and programs.
int64_t DigestOf(ByteView bytes) {
    uint64_t digest = 0xCBF29CE484222325;
    for (const uint8_t byte : bytes) digest = (digest ^ byte) * 0x100000001B3;
    return static_cast<int64_t>(digest);
}

void StoreStation(Database& database, int kind, const StationRecord& station) {
    database.Execute("INSERT OR REPLACE INTO Stations (Kind, Id, Ip, Mac, Name) VALUES (?, ?, ?, ?, ?)",
                     {kind, station.id, station.ip.ToString(), station.mac.ToString(), FieldText(station.name)});
}

}  // namespace

double GrowthOf(double value, std::optional<double> previous, bool countersReset, int32_t id) {
    if (countersReset || !previous) return value;
    if (value >= *previous) return value - *previous;
    return id == kOtherStationsRow ? 0 : value;
}

StatDatabase::StatDatabase(const Path& path, Database::Mode mode) : m_database(path, mode) {
    if (mode != Database::Mode::ReadOnly) m_database.ExecuteScript(kStatSchema);
}

FrameResult StatDatabase::LoadFrame(const DumpBatchView& frame) {
    const auto header = PayloadAs<TimeRecord>(frame.records.front());
    FrameResult result{.counted = false, .time = header->time, .rows = 0};
    Transaction transaction(m_database);
    // A loader that ended between storing a frame and emptying the file reads it again.
    const int64_t digest = DigestOf(frame.bytes);
    if (m_database.QueryInt("SELECT count(*) FROM Frames WHERE Digest = ?", {digest}).value_or(0) > 0) return result;
    m_database.Execute("INSERT INTO Frames (FrameTime, FrameCount, LocalTime, Digest) VALUES (?, ?, ?, ?)",
                       {header->time, header->frameCount, FieldText(header->localTime), digest});
    FrameSides sides;
    for (const DumpRecord& record : frame.records) {
        sides.Note(record);
        switch (record.type) {
            case DumpType::ClientStation:
            case DumpType::ServerStation:
                if (const auto station = PayloadAs<StationRecord>(record)) {
                    StoreStation(m_database, record.type == DumpType::ServerStation ? 1 : 0, *station);
                }
                break;
            case DumpType::UserName:
                if (const auto user = PayloadAs<UserRecord>(record)) {
                    m_database.Execute("INSERT OR REPLACE INTO Users (Id, Name) VALUES (?, ?)",
                                       {user->id, FieldText(user->name)});
                }
                break;
            case DumpType::ProtocolName:
                if (const auto name = PayloadAs<TextRecord>(record)) {
                    m_database.Execute("INSERT OR REPLACE INTO Protocols (Id, Name) VALUES (?, ?)",
                                       {name->id, FieldText(name->text)});
                }
                break;
            case DumpType::TrafficValue:
                if (const auto traffic = PayloadAs<TrafficRecord>(record)) {
                    const SqlValues key{static_cast<int>(traffic->kind), traffic->id, traffic->protocol};
                    Rows rows = m_database.Query(
                        "SELECT Value FROM LastValues WHERE Kind = ? AND Id = ? AND Protocol = ?", key);
                    std::optional<double> previous;
                    if (rows.Next()) previous = std::stod(rows.Text("Value"));
                    const double value = traffic->value;
                    const double growth = GrowthOf(value, previous, sides.WasReset(traffic->kind), traffic->id);
                    m_database.Execute(
                        "INSERT INTO Traffic (FrameTime, Kind, Id, Protocol, Growth, Value, Continuity) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?)",
                        {header->time, static_cast<int>(traffic->kind), traffic->id, traffic->protocol, growth, value,
                         traffic->continuity});
                    m_database.Execute(
                        "INSERT OR REPLACE INTO LastValues (Kind, Id, Protocol, Value) VALUES (?, ?, ?, ?)",
                        {static_cast<int>(traffic->kind), traffic->id, traffic->protocol, value});
                    ++result.rows;
                }
                break;
            default:
                break;
        }
    }
    KeepNewestFrames(header->frameCount);
    transaction.Commit();
    result.counted = true;
    return result;
}

void StatDatabase::KeepNewestFrames(int32_t frames) {
    const auto oldest = m_database.QueryInt("SELECT FrameTime FROM Frames ORDER BY FrameTime DESC LIMIT 1 OFFSET ?",
                                            {std::max(frames, 1) - 1});
    if (!oldest) return;
    m_database.Execute("DELETE FROM Traffic WHERE FrameTime < ?", {*oldest});
    m_database.Execute("DELETE FROM Frames WHERE FrameTime < ?", {*oldest});
}

void WriteSnapshotDatabase(const Path& target, const DumpBatchView& snapshot) {
    Path staged = target;
    staged += ".loading";
    std::error_code ignored;
    std::filesystem::remove(staged, ignored);
    {
        Database database(staged, Database::Mode::Create);
        database.ExecuteScript(kSnapshotSchema);
        Transaction transaction(database);
        for (const DumpRecord& record : snapshot.records) {
            if (const auto user = PayloadAs<UserRecord>(record); user && record.type == DumpType::UserName) {
                database.Execute("INSERT INTO Users VALUES (?, ?)", {user->id, FieldText(user->name)});
            } else if (const auto text = PayloadAs<TextRecord>(record); text && record.type == DumpType::MiscText) {
                database.Execute("INSERT INTO Texts VALUES (?, ?)", {text->id, FieldText(text->text)});
            } else if (text && record.type == DumpType::ProtocolName) {
                database.Execute("INSERT INTO Protocols VALUES (?, ?)", {text->id, FieldText(text->text)});
            } else if (const auto station = PayloadAs<StationRecord>(record);
                       station && (record.type == DumpType::ClientStation || record.type == DumpType::ServerStation)) {
                database.Execute(
                    record.type == DumpType::ClientStation ? "INSERT INTO Clients VALUES (?, ?, ?, ?)"
                                                           : "INSERT INTO Servers VALUES (?, ?, ?, ?)",
                    {station->id, station->ip.ToString(), station->mac.ToString(), FieldText(station->name)});
            } else if (const auto session = PayloadAs<SessionRecord>(record);
                       session && record.type == DumpType::LoggedSession) {
                SqlValues values;
                for (const int32_t field : session->fields) values.emplace_back(field);
                database.Execute("INSERT INTO Sessions VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", values);
            } else if (const auto block = PayloadAs<BlockRecord>(record);
                       block && record.type == DumpType::BlockedConnection) {
                database.Execute("INSERT INTO Blocks VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                 {block->server, block->client, block->event, block->start, block->hasLog, block->url,
                                  block->hostName, block->clientUser});
            } else if (const auto event = PayloadAs<EventNameRecord>(record);
                       event && record.type == DumpType::EventName) {
                database.Execute("INSERT INTO Events VALUES (?, ?, ?)",
                                 {event->id, event->type, FieldText(event->name)});
            } else if (const auto violation = PayloadAs<ViolationRecord>(record);
                       violation && record.type == DumpType::Violation) {
                database.Execute("INSERT INTO Violations VALUES (?, ?, ?, ?)",
                                 {violation->firstTime, violation->lastTime, FieldText(violation->kindName),
                                  FieldText(violation->comment)});
            }
        }
        transaction.Commit();
    }
    std::filesystem::rename(staged, target);
}

}  // namespace ql
