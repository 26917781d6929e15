// What a rules database must hold, put there by the same code on a first run and in an upgrade.
#pragma once

#include <string_view>

namespace ql {

class Database;

/// Adds the tables, columns, indexes, views and fixed rows that are missing, and sets the version. Throws Error.
void CompleteRulesSchema(Database& database);
/// The services and logging events of a new workspace. Throws Error.
void AddFirstPolicy(Database& database);

bool HasTable(const Database& database, std::string_view name);
bool IsRulesView(std::string_view name);

}  // namespace ql
