// The account under which an unattended run works: stored enciphered in the settings, checked through PAM.
#pragma once

#include <span>
#include <string>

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

enum class AccountLogon { Impersonating, NoAccount, Failed };

/// An account that cannot write all of the paths fails, and the program stays what it was.
AccountLogon LogonAndImpersonate(const CRegProfile& settings, std::span<const Path> mustWrite,
                                 const Path& pamConfiguration = {});

}  // namespace ql
