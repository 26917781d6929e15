#include "app/startup/NTAccount.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "core/Blowfish.h"
#include "core/Settings.h"

namespace ql {
namespace {

constexpr const char* kSecurity = "Security";
constexpr const char* kStoredAccount = "NTUser";

CBlowfish AccountCipher(const CRegProfile& settings) {
    return CBlowfish(settings.GetString(kSecurity, "NTAccountKey", "pavulmide"));
}

/// As PAM knows it: a local account without its domain.
std::string LoginName(const std::string& account) {
    return account.starts_with(".\\") ? account.substr(2) : account;
}

bool MayWrite(const Path& path) {
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT;
}

}  // namespace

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
