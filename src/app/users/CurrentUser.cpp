#include "app/users/CurrentUser.h"

#include <algorithm>

#include "core/Options.h"
#include "rules/RulesDB.h"
#include "store/tree/SessionTrees.h"

namespace ql {
namespace {

constexpr EventId kLastBuiltInEvent = 5;

}  // namespace

CurrentUser::CurrentUser(CRulesDB& rules, SessionTrees& trees, Options& options, UserListener listener)
    : m_rules(rules),
      m_trees(trees),
      m_options(options),
      m_listener(std::move(listener)),
      m_user({.state = options.autoLogin ? LoginState::NobodyYet : LoginState::NotInForce}) {}

bool CurrentUser::HasAccess() const {
    const LoginState state = State();
    return state == LoginState::NotInForce || state == LoginState::LoggedOn;
}

bool CurrentUser::IsAdministrator() const {
    const User user = m_user.Get();
    return user.state == LoginState::NotInForce || (user.state == LoginState::LoggedOn && !user.permitted);
}

LogonResult CurrentUser::LogOn(std::string_view name, std::string_view password) {
    const LogonResult result = m_rules.CheckUser(name, password);
    if (result != LogonResult::Accepted) return result;
    m_options.recentUser.Set(std::string(name));
    SetCurrentUser(name, m_options.autoLogin ? LoginState::LoggedOn : LoginState::NotInForce);
    if (m_listener.loggedOn) m_listener.loggedOn(std::string(name), true);
    return result;
}

bool CurrentUser::LogOnNamed(std::string_view name) {
    const LoginState state = State();
    // An empty name would be taken for the administrator's.
    if ((state != LoginState::NobodyYet && state != LoginState::LoggedOff) || name.empty() ||
        !m_rules.UserExists(name)) {
        return false;
    }
    m_options.recentUser.Set(std::string(name));
    SetCurrentUser(name, LoginState::LoggedOn);
    if (m_listener.loggedOn) m_listener.loggedOn(std::string(name), false);
    return true;
}

void CurrentUser::LogOff() {
    SetCurrentUser({}, m_options.autoLogin ? LoginState::LoggedOff : LoginState::NotInForce);
    if (m_listener.loggedOff) m_listener.loggedOff();
}

bool CurrentUser::CheckAgainstRules() {
    const User user = m_user.Get();
    if (user.name.empty() || IsAdministratorName(user.name)) return true;
    if (!m_rules.UserExists(user.name)) return false;
    SetCurrentUser(user.name, user.state);
    return true;
}

void CurrentUser::SetCurrentUser(std::string_view name, LoginState state) {
    if (name.empty() || IsAdministratorName(name)) {
        m_user.Set({state, std::string(name)});
        m_trees.LiftRestriction();
        return;
    }
    auto permitted = std::make_shared<std::vector<EventId>>(m_rules.GetUserEvents(name));
    std::ranges::sort(*permitted);
    m_user.Set({state, std::string(name), std::move(permitted)});
    m_trees.RestrictTo(PermittedEvents(false));
}

bool CurrentUser::CheckUserRights(WindowKind window, Command command) const {
    return IsAdministrator() || (HasAccess() && !NeedsAdministrator(window, command));
}

CurrentUser::EventFilter CurrentUser::PermittedEvents(bool withoutEvent) const {
    return [access = HasAccess(), permitted = m_user.Get().permitted, withoutEvent](EventId id) {
        if (!access || !permitted) return access;
        return id == 0 ? withoutEvent : id > kLastBuiltInEvent && std::ranges::binary_search(*permitted, id);
    };
}

PasswordChange CurrentUser::ChangePassword(std::string_view oldPassword, std::string_view newPassword) {
    std::string name = Name();
    if (name.empty()) name = kAdministrator;
    const LogonResult check = m_rules.CheckUser(name, oldPassword);
    if (check == LogonResult::WrongPassword) return PasswordChange::WrongOldPassword;
    if (check != LogonResult::Accepted) return PasswordChange::Unreadable;
    if (!m_rules.SetUserPassword(name, newPassword)) return PasswordChange::NotStored;
    if (m_listener.passwordChanged) m_listener.passwordChanged(name, newPassword);
    return PasswordChange::Changed;
}

}  // namespace ql
