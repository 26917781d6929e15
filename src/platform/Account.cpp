#include "platform/Account.h"

#include <grp.h>
#include <pwd.h>
#include <security/pam_appl.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/Locked.h"

namespace ql {
namespace {

constexpr const char* kPamService = "quenderlane";
constexpr const char* kAdministratorGroup = "sudo";
constexpr size_t kLookupBuffer = 64 * 1024;

Locked<std::optional<Account>> g_impersonated;

std::vector<gid_t> GroupsOf(const char* name, gid_t primary) {
    int count = 0;
    getgrouplist(name, primary, nullptr, &count);
    std::vector<gid_t> groups(static_cast<size_t>(count));
    getgrouplist(name, primary, groups.data(), &count);
    return groups;
}

Account StartingAccount() {
    std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
    if (getgroups(static_cast<int>(groups.size()), groups.data()) < 0) groups.clear();
    return {.user = geteuid(), .group = getegid(), .groups = groups};
}

bool UseFilesAs(const Account& account) {
    // The library's setgroups would change every thread.
    syscall(SYS_setgroups, account.groups.size(), account.groups.data());
    setfsgid(account.group);
    setfsuid(account.user);
    // Both calls report no failure; an invalid id makes them tell the present one.
    return static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) == account.user;
}

/// Answers every hidden prompt with the password. PAM frees the answers.
int Converse(int count, const pam_message** prompts, pam_response** result, void* password) {
    const auto size = static_cast<size_t>(count);
    *result = static_cast<pam_response*>(calloc(size, sizeof(pam_response)));
    if (!*result) return PAM_BUF_ERR;
    for (size_t i = 0; i < size; ++i) {
        if (prompts[i]->msg_style == PAM_PROMPT_ECHO_OFF) (*result)[i].resp = strdup(static_cast<char*>(password));
    }
    return PAM_SUCCESS;
}

}  // namespace

std::optional<Account> FindAccount(const std::string& name) {
    std::vector<char> buffer(kLookupBuffer);
    passwd entry{};
    passwd* found = nullptr;
    getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (!found) return std::nullopt;
    return Account{entry.pw_name, entry.pw_uid, entry.pw_gid, GroupsOf(entry.pw_name, entry.pw_gid)};
}

bool IsAdministrator(const Account& account) {
    if (account.user == 0) return true;
    std::vector<char> buffer(kLookupBuffer);
    group entry{};
    group* found = nullptr;
    getgrnam_r(kAdministratorGroup, &entry, buffer.data(), buffer.size(), &found);
    return found && std::ranges::count(account.groups, entry.gr_gid) > 0;
}

bool Authenticate(const std::string& name, const std::string& password, const Path& configuration) {
    std::string answer = password;
    const pam_conv conversation{Converse, answer.data()};
    pam_handle_t* handle = nullptr;
    int result = pam_start_confdir(kPamService, name.c_str(), &conversation,
                                   configuration.empty() ? nullptr : configuration.c_str(), &handle);
    if (result != PAM_SUCCESS) return false;
    result = pam_authenticate(handle, PAM_SILENT);
    if (result == PAM_SUCCESS) result = pam_acct_mgmt(handle, PAM_SILENT);
    pam_end(handle, result);
    return result == PAM_SUCCESS;
}

bool Impersonate(const std::optional<Account>& account) {
    static const Account starting = StartingAccount();
    if (!UseFilesAs(account.value_or(starting))) {
        UseFilesAs(ImpersonatedAccount().value_or(starting));
        return false;
    }
    g_impersonated.Set(account);
    return true;
}

std::optional<Account> ImpersonatedAccount() {
    return g_impersonated.Get();
}

void AdoptImpersonation() {
    if (const std::optional<Account> account = ImpersonatedAccount()) UseFilesAs(*account);
}

}  // namespace ql
