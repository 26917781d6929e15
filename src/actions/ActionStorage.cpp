#include "actions/ActionStorage.h"

#include <algorithm>

#include "core/Format.h"
#include "core/StringCoder.h"
#include "core/Trace.h"
#include "platform/Database.h"

namespace ql {
namespace {

using Texts = std::vector<std::string>;

// The fields of a kind that share a table. With lists among them an action has one row for each entry, and the
// other fields are repeated in every row.
struct KindTable {
    std::string_view name;
    std::string_view key;
    std::vector<size_t> fields;
};

std::vector<KindTable> TablesOf(const ActionType& kind) {
    if (kind.Info().table.empty()) return {};
    std::vector<KindTable> tables{{kind.Info().table, "ActionID", {}}};
    for (size_t i = 0; i < kind.Fields().size(); ++i) {
        const FieldInfo& info = kind.Fields()[i]->Info();
        if (info.table.empty())
            tables.front().fields.push_back(i);
        else
            tables.push_back({info.table, info.key, {i}});
    }
    return tables;
}

std::string ColumnDefinition(const Field& field) {
    const std::string name = Database::Quote(field.Info().column);
    if (const auto* number = std::get_if<int64_t>(&field.Value()))
        return Format("%s INTEGER DEFAULT %d", name, *number);
    const auto* text = std::get_if<std::string>(&field.Value());
    return text && !text->empty() ? Format("%s TEXT DEFAULT '%s'", name, *text) : name + " TEXT";
}

std::string Unseal(const CKTAStrCrypt& coder, const std::string& sealed, std::string_view column) {
    if (sealed.empty()) return {};
    std::string text = coder.Decode(sealed);
    if (text != CKTAStrCrypt::kUnusable) return text;
    TraceWrite("%s of an action was not sealed by this installation and must be entered again.", column);
    return {};
}

FieldValue ReadScalar(const Rows& row, const Field& field, const CKTAStrCrypt& coder) {
    const FieldInfo& info = field.Info();
    switch (info.type) {
        case FieldType::Number:
        case FieldType::Bits:
            return row.Int64(info.column);
        case FieldType::Flag:
            return int64_t{row.Bool(info.column)};
        case FieldType::Password:
            return Unseal(coder, row.Text(info.column), info.column);
        default:
            return row.Text(info.column);
    }
}

void LoadTable(ActionType& kind, const KindTable& table, const ActionStorage& storage, ActionId id) {
    const std::string query = Format("SELECT * FROM %s WHERE %s=? ORDER BY rowid", table.name, table.key);
    Rows rows = storage.database.QueryNamed(table.name, query, {id});
    std::vector<Texts> lists(kind.Fields().size());
    for (bool first = true; rows.Next(); first = false) {
        for (const size_t i : table.fields) {
            Field& field = *kind.Fields()[i];
            if (rows.IsNull(field.Info().column)) continue;
            if (field.Info().type == FieldType::List)
                lists[i].push_back(rows.Text(field.Info().column));
            else if (first || field.Value() == FieldValue(std::string()))
                field.SetValue(ReadScalar(rows, field, storage.coder));
        }
    }
    for (const size_t i : table.fields) {
        if (kind.Fields()[i]->Info().type == FieldType::List) kind.Fields()[i]->SetValue(std::move(lists[i]));
    }
}

SqlValue StoredValue(const Field& field, size_t row, const CKTAStrCrypt& coder) {
    if (const auto* number = std::get_if<int64_t>(&field.Value())) return *number;
    if (const auto* list = std::get_if<Texts>(&field.Value()))
        return row < list->size() ? SqlValue((*list)[row]) : nullptr;
    const auto& text = std::get<std::string>(field.Value());
    return field.Info().type == FieldType::Password && !text.empty() ? coder.Encode(text) : text;
}

size_t RowCount(const Field& field) {
    const auto* list = std::get_if<Texts>(&field.Value());
    return list ? list->size() : 1;
}

void SaveTable(const ActionType& kind, const KindTable& table, const ActionStorage& storage, ActionId id) {
    std::string columns(table.key);
    std::string marks = "?";
    size_t rowCount = 0;
    for (const size_t i : table.fields) {
        columns += ", " + Database::Quote(kind.Fields()[i]->Info().column);
        marks += ", ?";
        rowCount = std::max(rowCount, RowCount(*kind.Fields()[i]));
    }
    for (size_t row = 0; row < rowCount; ++row) {
        SqlValues values{id};
        for (const size_t i : table.fields) values.push_back(StoredValue(*kind.Fields()[i], row, storage.coder));
        storage.database.Execute(Format("INSERT INTO %s (%s) VALUES (%s)", table.name, columns, marks), values);
    }
}

}  // namespace

std::string ActionKindSchema() {
    std::string script;
    for (const KindInfo& info : AllActionKinds()) {
        const std::unique_ptr<const ActionType> kind = MakeActionType(info.kind);
        for (const KindTable& table : TablesOf(*kind)) {
            script += Format("CREATE TABLE IF NOT EXISTS %s (%s INTEGER NOT NULL", table.name, table.key);
            for (const size_t i : table.fields) script += ", " + ColumnDefinition(*kind->Fields()[i]);
            script += Format(");\nCREATE INDEX IF NOT EXISTS %1$s_%2$s ON %1$s (%2$s);\n", table.name, table.key);
        }
    }
    return script;
}

void DeleteKindRows(Database& database, const ActionType& kind, ActionId id) {
    for (const KindTable& table : TablesOf(kind))
        database.Execute(Format("DELETE FROM %s WHERE %s=?", table.name, table.key), {id});
}

void ActionType::LoadFromDB(const ActionStorage& storage, ActionId id) {
    for (const KindTable& table : TablesOf(*this)) LoadTable(*this, table, storage, id);
}

void ActionType::SaveToDB(const ActionStorage& storage, ActionId id) const {
    DeleteKindRows(storage.database, *this, id);
    for (const KindTable& table : TablesOf(*this)) SaveTable(*this, table, storage, id);
}

}  // namespace ql
