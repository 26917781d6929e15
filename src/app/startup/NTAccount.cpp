#include "app/startup/NTAccount.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "core/Ascii.h"
#include "core/Blowfish.h"
#include "core/Settings.h"

namespace ql {
namespace {

constexpr const char* kSecurity = "Security";
constexpr const char* kStoredAccount = "NTUser";

CBlowfish AccountCipher(const CRegProfile& settings) {
    return CBlowfish(settings.GetString(kSecurity, "NTAccountKey", "pavulmide"));
}

std::string HostName() {
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) return ".";
    return name.data();
}

/// As PAM knows it: a local account without its domain, which is "." or this machine's name.
std::string LoginName(const std::string& account) {
    const size_t slash = account.find('\\');
    if (slash == std::string::npos) return account;
    const std::string_view domain = std::string_view(account).substr(0, slash);
    return domain == "." || EqualsNoCase(domain, HostName()) ? account.substr(slash + 1) : account;
}

/// Accounts that people log on with: root, and those from the first ordinary id on, but nobody.
bool IsChoosable(const passwd& entry) {
    constexpr uid_t kFirstOrdinary = 1000;
    constexpr uid_t kNobody = 65534;
    return entry.pw_uid == 0 || (entry.pw_uid >= kFirstOrdinary && entry.pw_uid != kNobody);
}

bool MayWrite(const Path& path) {
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT;
}

}  // namespace

AccountChoices ListNTAccounts() {
    AccountChoices choices{.domain = HostName(), .users = {}};
    setpwent();
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 4096> buffer{};
    while (getpwent_r(&entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        if (IsChoosable(entry)) choices.users.emplace_back(entry.pw_name);
    }
    endpwent();
    std::sort(choices.users.begin(), choices.users.end());
    choices.users.erase(std::unique(choices.users.begin(), choices.users.end()), choices.users.end());
    return choices;
}

std::string StoredAccountName(const CRegProfile& settings) {
    const std::optional<NTAccount> stored = ReadNTAccount(settings);
    return stored ? stored->account : std::string();
}

AccountChange ChangeNTAccount(CRegProfile& settings, const NTAccount& chosen, const Path& pamConfiguration) {
    if (!VerifyNTAccount(chosen, pamConfiguration)) return AccountChange::Refused;
    return WriteNTAccount(settings, chosen) ? AccountChange::Stored : AccountChange::NotWritten;
}

std::optional<NTAccount> ReadNTAccount(const CRegProfile& settings) {
    std::optional<ByteBuffer> value = settings.GetBinary(kSecurity, kStoredAccount);
    if (!value) return std::nullopt;
    AccountCipher(settings).DecryptBuffer(*value);
    const auto [account, password] = SplitOnce(SplitOnce(AsText(*value), '\0').first, '\n');
    return NTAccount{std::string(account), std::string(password)};
}

bool WriteNTAccount(CRegProfile& settings, const NTAccount& stored) {
    // A whole block of zeros keeps the text out of the last, incomplete block, which stays plain.
    ByteBuffer value = ToBuffer(AsBytes(stored.account + '\n' + stored.password));
    value.resize(value.size() + CBlowfish::kBlockSize);
    AccountCipher(settings).EncryptBuffer(value);
    return settings.WriteBinary(kSecurity, kStoredAccount, value);
}

std::optional<Account> VerifyNTAccount(const NTAccount& stored, const Path& pamConfiguration) {
    const std::string name = LoginName(stored.account);
    std::optional<Account> account = FindAccount(name);
    if (!account || !IsAdministrator(*account) || !Authenticate(name, stored.password, pamConfiguration)) {
        return std::nullopt;
    }
    return account;
}

AccountLogon LogonAndImpersonate(const CRegProfile& settings, std::span<const Path> mustWrite,
                                 const Path& pamConfiguration) {
    const std::optional<NTAccount> stored = ReadNTAccount(settings);
    if (!stored) return AccountLogon::NoAccount;
    const std::optional<Account> account = VerifyNTAccount(*stored, pamConfiguration);
    if (!account || !Impersonate(account)) return AccountLogon::Failed;
    if (std::ranges::all_of(mustWrite, MayWrite)) return AccountLogon::Impersonating;
    Impersonate(std::nullopt);
    return AccountLogon::Failed;
}

}  // namespace ql
