// The account under which an unattended run works: stored enciphered in the settings, checked through PAM.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/Account.h"

namespace ql {

class CRegProfile;

struct NTAccount {
    std::string account;  ///< "user" or "domain\\user"; the domain "." is this machine
    std::string password;
};

std::optional<NTAccount> ReadNTAccount(const CRegProfile& settings);
bool WriteNTAccount(CRegProfile& settings, const NTAccount& stored);

/// The account, when PAM accepts it and it is an administrator. Tests name their own PAM configuration.
std::optional<Account> VerifyNTAccount(const NTAccount& stored, const Path& pamConfiguration = {});

/// The one domain, this machine's host name, and the accounts of it that may be chosen: root and the ordinary users.
struct AccountChoices {
    std::string domain;
    std::vector<std::string> users;
};
AccountChoices ListNTAccounts();
/// The stored account as "domain\\user", without its password; empty when there is none.
std::string StoredAccountName(const CRegProfile& settings);

enum class AccountChange { Stored, Refused, NotWritten };
/// Stores the account once PAM accepts it and it is an administrator. PAM delays its failures: for a worker thread.
AccountChange ChangeNTAccount(CRegProfile& settings, const NTAccount& chosen, const Path& pamConfiguration = {});

enum class AccountLogon { Impersonating, NoAccount, Failed };

/// An account that cannot write all of the paths fails, and the program stays what it was.
AccountLogon LogonAndImpersonate(const CRegProfile& settings, std::span<const Path> mustWrite,
                                 const Path& pamConfiguration = {});

}  // namespace ql
