// Where actions are kept: the rules database, and the coder that seals their passwords.
#pragma once

#include <string>

#include "actions/ActionType.h"

namespace ql {

class CKTAStrCrypt;
class Database;

struct ActionStorage {
    Database& database;
    const CKTAStrCrypt& coder;
};

// The statements that create every kind's tables (not table Actions), each unless it exists.
std::string ActionKindSchema();

// Removes what one kind has saved for an action. Throws Error.
void DeleteKindRows(Database& database, const ActionType& kind, ActionId id);

}  // namespace ql
