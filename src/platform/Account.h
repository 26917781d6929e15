// Local accounts: checking a password through PAM, and working under another account's file rights.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/File.h"

namespace ql {

struct Account {
    std::string name;
    uid_t user = 0;
    gid_t group = 0;
    std::vector<gid_t> groups;
};

std::optional<Account> FindAccount(const std::string& name);

/// Root, or a member of the group "sudo".
bool IsAdministrator(const Account& account);

/// Whether PAM accepts the password and the account. A configuration folder replaces /etc/pam.d.
bool Authenticate(const std::string& name, const std::string& password, const Path& configuration = {});

/// From now on the calling thread and every new worker thread use files as this account, and started programs run
/// as it. Nothing means the starting user again. False, with nothing changed, when we may not.
bool Impersonate(const std::optional<Account>& account);
std::optional<Account> ImpersonatedAccount();

/// Gives the calling thread the impersonated account's file rights.
void AdoptImpersonation();

}  // namespace ql
