#include "rules/db/Schema.h"

#include <algorithm>
#include <array>
#include <set>

#include "actions/ActionStorage.h"
#include "core/Ascii.h"
#include "core/Format.h"
#include "resources/sql/RulesFirstPolicy.h"
#include "resources/sql/RulesFixedRows.h"
#include "resources/sql/RulesSchema.h"
#include "rules/db/RulesFile.h"

namespace ql {
namespace {

constexpr std::array<std::string_view, 2> kViews{"ServicesQuery_New", "NewRulesQuery"};

void CreateMissingTables(Database& database) {
    database.ExecuteScript(resource::kRulesSchema);
    database.ExecuteScript(ActionKindSchema());
}

Rows ColumnsOf(const Database& database, std::string_view table) {
    return database.Query(Format("PRAGMA table_info(%s)", Database::Quote(table)));
}

std::string ColumnDefinition(const Rows& column) {
    std::string definition = Database::Quote(column.Text("name")) + ' ' + column.Text("type");
    if (!column.IsNull("dflt_value")) definition += " DEFAULT " + column.Text("dflt_value");
    return definition;
}

void AddMissingColumns(Database& database, const Database& model, const std::string& table) {
    std::set<std::string, LessNoCase> present;
    for (Rows column = ColumnsOf(database, table); column.Next();) present.insert(column.Text("name"));

    for (Rows column = ColumnsOf(model, table); column.Next();) {
        if (present.contains(column.Text("name"))) continue;
        if (column.Bool("pk")) throw Error(Format("Table %s of the rules database lacks its key", table));
        database.Execute(Format("ALTER TABLE %s ADD COLUMN %s", Database::Quote(table), ColumnDefinition(column)));
    }
}

// An empty database of the current layout tells what each table should have.
void AddMissingColumns(Database& database) {
    Database model("the rules schema", Database::Mode::Memory);
    CreateMissingTables(model);
    for (Rows tables = model.Query("SELECT name FROM sqlite_master WHERE type = 'table'"); tables.Next();) {
        const std::string table = tables.Text("name");
        if (HasTable(database, table)) AddMissingColumns(database, model, table);
    }
}

}  // namespace

void CompleteRulesSchema(Database& database) {
    for (const std::string_view view : kViews) database.Execute(Format("DROP VIEW IF EXISTS %s", view));
    AddMissingColumns(database);
    CreateMissingTables(database);
    database.ExecuteScript(resource::kRulesFixedRows);
    database.Execute("DELETE FROM Version");
    database.Execute("INSERT INTO Version (QZVersion) VALUES (?)", {kRulesVersion});
}

void AddFirstPolicy(Database& database) {
    database.ExecuteScript(resource::kRulesFirstPolicy);
}

bool HasTable(const Database& database, std::string_view name) {
    return database.QueryInt("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE", {name})
        .has_value();
}

bool IsRulesView(std::string_view name) {
    return std::ranges::find(kViews, name) != kViews.end();
}

}  // namespace ql
