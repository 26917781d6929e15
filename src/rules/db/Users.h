// The operators who may log on: the rows of Users with their permitted events, and the administrator, whose password
// is kept in the settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/RuleCodes.h"

namespace ql {

class CKTAStrCrypt;
class CRegProfile;
class Database;

inline constexpr std::string_view kAdministrator = "ADMINISTRATOR";

bool IsAdministratorName(std::string_view name);

enum class LogonResult { Accepted = 0, UnknownUser = 1, WrongPassword = 2, NoDatabase = 3, NoAdminPassword = 4 };

struct UserRow {
    int32_t id = kUnsavedId;
    std::string name{};
    std::string passwordHash{};  ///< empty: no password
    std::vector<EventId> events{};

    void SetPassword(std::string_view password);
    bool HasPassword(std::string_view password) const;
    /// Adds or updates the row and replaces its permissions. Throws DatabaseError.
    void WriteToDB(Database& database);
    bool operator==(const UserRow&) const = default;
};

/// Throws DatabaseError.
std::vector<UserRow> ReadUsers(const Database& database);
/// Names compare without case. Throws DatabaseError.
std::optional<UserRow> FindUser(const Database& database, std::string_view name);

/// Nothing when none is set, or when it was sealed with another key.
std::optional<std::string> GetAdminPassword(const CRegProfile& settings, const CKTAStrCrypt& coder);
LogonResult CheckAdminPassword(const CRegProfile& settings, const CKTAStrCrypt& coder, std::string_view password);
bool SetAdminPassword(CRegProfile& settings, const CKTAStrCrypt& coder, std::string_view password);
/// Stores the empty password where there is no value at all; without one nobody could log on.
void StoreDefaultAdminPassword(CRegProfile& settings, const CKTAStrCrypt& coder);

}  // namespace ql
