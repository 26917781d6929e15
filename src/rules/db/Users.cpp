#include "rules/db/Users.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "core/Ascii.h"
#include "core/Format.h"
#include "core/Settings.h"
#include "core/StringCoder.h"
#include "rules/db/Columns.h"

namespace ql {
namespace {

// A stored password reads SCHEME$ROUNDS$SALT$HASH, the last two in hexadecimal.
constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr int kRounds = 600'000;
constexpr int kMaxRounds = 10'000'000;
constexpr size_t kSaltSize = 16;
constexpr size_t kHashSize = 32;

constexpr std::string_view kSecuritySection = "Security";
constexpr std::string_view kAdminPasswordSetting = "AdminPassword";
constexpr std::string_view kEmptyPasswordMarker = "Gwmi Apqnrzuy, tmn";

std::string HashPassword(std::string_view password, ByteView salt, int rounds) {
    ByteBuffer hash(kHashSize);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), rounds, EVP_sha256(), kHashSize, hash.data()) != 1) {
        throw Error("Cannot hash the password");
    }
    return Format("%s$%d$%s$%s", kScheme, rounds, ToHex(salt), ToHex(hash));
}

bool EqualSecrets(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

UserRow ReadUser(const Database& database, const Rows& rows) {
    UserRow user{.id = rows.Int("Id"), .name = rows.Text("Name"), .passwordHash = rows.Text("Password")};
    Rows permitted = database.QueryNamed(
        "UserPermissions",
        "SELECT Id FROM Events WHERE Id IN (SELECT EventId FROM UserPermissions WHERE UserId = ?) ORDER BY Id",
        {user.id});
    while (permitted.Next()) user.events.push_back(permitted.Int("Id"));
    return user;
}

}  // namespace

bool IsAdministratorName(std::string_view name) {
    return EqualsNoCase(name, kAdministrator);
}

void UserRow::SetPassword(std::string_view password) {
    ByteBuffer salt(kSaltSize);
    if (RAND_bytes(salt.data(), kSaltSize) != 1) throw Error("Cannot draw a salt for the password");
    passwordHash = password.empty() ? "" : HashPassword(password, salt, kRounds);
}

bool UserRow::HasPassword(std::string_view password) const {
    if (passwordHash.empty()) return password.empty();
    const std::vector<std::string_view> fields = Split(passwordHash, "$");
    if (fields.size() != 4) return false;
    const int rounds = ParseNumber<int>(fields[1]).value_or(0);
    const std::optional<ByteBuffer> salt = FromHex(fields[2]);
    if (rounds < 1 || rounds > kMaxRounds || !salt) return false;
    return EqualSecrets(HashPassword(password, *salt, rounds), passwordHash);
}

void UserRow::WriteToDB(Database& database) {
    SaveRow(database, "Users", id, {{"Name", name}, {"Password", passwordHash.empty() ? SqlValue() : passwordHash}});
    DeleteRows(database, "UserPermissions", "UserId", id);
    for (const EventId event : events) InsertRow(database, "UserPermissions", {{"UserId", id}, {"EventId", event}});
}

std::vector<UserRow> ReadUsers(const Database& database) {
    std::vector<UserRow> users;
    for (Rows rows = ReadTable(database, "Users", "Id"); rows.Next();) users.push_back(ReadUser(database, rows));
    return users;
}

std::optional<UserRow> FindUser(const Database& database, std::string_view name) {
    Rows rows = database.QueryNamed("Users", "SELECT * FROM Users WHERE Name = ? COLLATE NOCASE ORDER BY Id", {name});
    return rows.Next() ? std::optional(ReadUser(database, rows)) : std::nullopt;
}

std::optional<std::string> GetAdminPassword(const CRegProfile& settings, const CKTAStrCrypt& coder) {
    const ByteBuffer stored = settings.GetBinary(kSecuritySection, kAdminPasswordSetting).value_or(ByteBuffer{});
    const std::string_view coded = SplitOnce(AsText(stored), '\0').first;
    if (coded.empty()) return std::nullopt;
    const std::string password = coder.Decode(coded);
    if (password == CKTAStrCrypt::kUnusable) return std::nullopt;
    return password == kEmptyPasswordMarker ? "" : password;
}

LogonResult CheckAdminPassword(const CRegProfile& settings, const CKTAStrCrypt& coder, std::string_view password) {
    const std::optional<std::string> stored = GetAdminPassword(settings, coder);
    if (!stored) return LogonResult::NoAdminPassword;
    return EqualSecrets(*stored, password) ? LogonResult::Accepted : LogonResult::WrongPassword;
}

bool SetAdminPassword(CRegProfile& settings, const CKTAStrCrypt& coder, std::string_view password) {
    const std::string coded = coder.Encode(password.empty() ? kEmptyPasswordMarker : password) + '\0';
    return settings.WriteBinary(kSecuritySection, kAdminPasswordSetting, AsBytes(coded));
}

void StoreDefaultAdminPassword(CRegProfile& settings, const CKTAStrCrypt& coder) {
    if (!settings.Has(kSecuritySection, kAdminPasswordSetting)) SetAdminPassword(settings, coder, "");
}

}  // namespace ql
