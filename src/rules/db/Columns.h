// How rows, addresses and times of day go into and come out of the columns of the rules database.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Address.h"
#include "platform/Database.h"
#include "rules/EffeTim.h"

namespace ql {

struct ColumnValue {
    std::string name;
    SqlValue value;
};
using Columns = std::vector<ColumnValue>;

/// Every column of a table or view, so that one that is missing is reported by its name when it is read.
Rows ReadTable(const Database& database, std::string_view table, std::string_view orderBy = {});

/// Returns the new row's id.
int32_t InsertRow(Database& database, std::string_view table, const Columns& columns);
/// Inserts and takes the new id when `id` is kUnsavedId; else updates that row, which must exist.
void SaveRow(Database& database, std::string_view table, int32_t& id, const Columns& columns);
void DeleteRows(Database& database, std::string_view table, std::string_view keyColumn, int32_t key);

/// A mask of 32 bits, whether it was stored signed or unsigned.
uint32_t ReadWord(const Rows& rows, std::string_view column);

/// An address lies in a run of one-byte columns, such as Byte1 to Byte4.
struct ByteColumns {
    std::string_view prefix = "Byte";
    int first = 1;
};
Ipv4Address ReadAddress(const Rows& rows, ByteColumns where = {});
MacAddress ReadMac(const Rows& rows);
void AddBytes(Columns& columns, ByteView bytes, ByteColumns where = {});

/// WeekDays, StartTime and EndTime. Nothing when one of the times is no time of day.
std::optional<CEffeTim> ReadEffectiveTime(const Rows& rows);
void AddEffectiveTime(Columns& columns, const CEffeTim& time);

}  // namespace ql
