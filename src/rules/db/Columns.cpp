#include "rules/db/Columns.h"

#include "core/Ascii.h"
#include "core/Format.h"
#include "rules/RuleCodes.h"

namespace ql {
namespace {

constexpr uint16_t kHoursPerDay = 24;
constexpr uint16_t kMinutesPerHour = CEffeTim::kMinutesPerHour;

std::string ColumnName(ByteColumns where, size_t index) {
    return std::string(where.prefix) + std::to_string(static_cast<size_t>(where.first) + index);
}

void ReadBytes(const Rows& rows, MutableBytes bytes, ByteColumns where) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(rows.Int(ColumnName(where, i)));
}

// "HH:MM", with or without a date before it and seconds after it.
std::optional<uint16_t> ReadMinuteOfDay(std::string_view text, uint16_t whenEmpty) {
    text = Trim(text);
    if (text.empty()) return whenEmpty;
    const auto [beforeColon, afterColon] = SplitOnce(text, ':');
    const auto hour = ParseNumber<uint16_t>(beforeColon.substr(beforeColon.find_last_of(" T") + 1));
    const auto minute = ParseNumber<uint16_t>(SplitOnce(afterColon, ':').first);
    if (!hour || !minute || *hour >= kHoursPerDay || *minute >= kMinutesPerHour) return std::nullopt;
    return *hour * kMinutesPerHour + *minute;
}

std::string TimeText(std::string_view date, uint16_t minute) {
    return Format("%s %02d:%02d:00", date, minute / kMinutesPerHour, minute % kMinutesPerHour);
}

}  // namespace

Rows ReadTable(const Database& database, std::string_view table, std::string_view orderBy) {
    std::string sql = "SELECT * FROM " + Database::Quote(table);
    if (!orderBy.empty()) sql.append(" ORDER BY ").append(orderBy);
    return database.QueryNamed(table, sql);
}

int32_t InsertRow(Database& database, std::string_view table, const Columns& columns) {
    std::string names;
    std::string marks;
    SqlValues values;
    for (const ColumnValue& column : columns) {
        names.append(values.empty() ? "" : ", ").append(Database::Quote(column.name));
        marks.append(values.empty() ? "?" : ", ?");
        values.push_back(column.value);
    }
    const std::string sql = Format("INSERT INTO %s (%s) VALUES (%s)", Database::Quote(table), names, marks);
    return static_cast<int32_t>(database.Insert(sql, values));
}

void SaveRow(Database& database, std::string_view table, int32_t& id, const Columns& columns) {
    if (id == kUnsavedId) {
        id = InsertRow(database, table, columns);
        return;
    }
    std::string assignments;
    SqlValues values;
    for (const ColumnValue& column : columns) {
        assignments.append(values.empty() ? "" : ", ").append(Database::Quote(column.name)).append(" = ?");
        values.push_back(column.value);
    }
    values.emplace_back(id);
    if (database.Execute(Format("UPDATE %s SET %s WHERE Id = ?", Database::Quote(table), assignments), values) == 0) {
        throw DatabaseError(Format("Table %s of the rules database has no row %d", table, id));
    }
}

void DeleteRows(Database& database, std::string_view table, std::string_view keyColumn, int32_t key) {
    database.Execute(Format("DELETE FROM %s WHERE %s = ?", table, keyColumn), {key});
}

uint32_t ReadWord(const Rows& rows, std::string_view column) {
    return static_cast<uint32_t>(rows.Int64(column));
}

Ipv4Address ReadAddress(const Rows& rows, ByteColumns where) {
    Ipv4Address address;
    ReadBytes(rows, address.bytes, where);
    return address;
}

MacAddress ReadMac(const Rows& rows) {
    MacAddress mac;
    ReadBytes(rows, mac.bytes, {});
    return mac;
}

void AddBytes(Columns& columns, ByteView bytes, ByteColumns where) {
    for (size_t i = 0; i < bytes.size(); ++i) columns.push_back({ColumnName(where, i), bytes[i]});
}

std::optional<CEffeTim> ReadEffectiveTime(const Rows& rows) {
    const auto start = ReadMinuteOfDay(rows.Text("StartTime"), 0);
    const auto end = ReadMinuteOfDay(rows.Text("EndTime"), CEffeTim::kLastMinute);
    if (!start || !end) return std::nullopt;
    return CEffeTim{static_cast<uint8_t>(rows.Int("WeekDays") & CEffeTim::kEveryDay), *start, *end};
}

void AddEffectiveTime(Columns& columns, const CEffeTim& time) {
    // The columns are dates by their type; these two stand for "none".
    columns.push_back({"WeekDays", time.weekDays});
    columns.push_back({"StartTime", TimeText("1974-12-19", time.startMinute)});
    columns.push_back({"EndTime", TimeText("1997-12-19", time.endMinute)});
}

}  // namespace ql
