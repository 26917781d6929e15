// Who is logged on, and what that user may do and see.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/users/Commands.h"
#include "core/Ids.h"
#include "platform/Locked.h"
#include "rules/db/Users.h"

namespace ql {

class CRulesDB;
class Options;
class SessionTrees;

enum class LoginState {
    NotInForce,  ///< the option AutoLogin is off: everything is allowed
    NobodyYet,
    LoggedOn,
    LoggedOff,
};

enum class PasswordChange { Changed, WrongOldPassword, Unreadable, NotStored };

/// Who hears of the changes, on the thread that makes them; each part may be empty.
struct UserListener {
    /// `throughDialog` when a password was given: the log-on dialog, or the command line.
    std::function<void(const std::string& name, bool throughDialog)> loggedOn;
    std::function<void()> loggedOff;
    std::function<void(const std::string& name, std::string_view password)> passwordChanged;
};

/// Locks itself.
class CurrentUser {
public:
    /// Owns its list, so it stays valid on any thread after a log-off.
    using EventFilter = std::function<bool(EventId)>;

    CurrentUser(CRulesDB& rules, SessionTrees& trees, Options& options, UserListener listener = {});

    LoginState State() const { return m_user.Get().state; }
    std::string Name() const { return m_user.Get().name; }
    /// False while log-on is in force and nobody is logged on: then no data may be shown.
    bool HasAccess() const;
    /// Has access, and is not an ordinary user under log-on.
    bool IsAdministrator() const;

    /// Checks the password and, when it is accepted, makes the user the current one.
    LogonResult LogOn(std::string_view name, std::string_view password);
    /// Without a password, for a sender that has named the user and been checked itself; only while nobody is
    /// logged on. False when someone is, or the name is no user's.
    bool LogOnNamed(std::string_view name);
    void LogOff();
    /// After the rules database changed: the events of the user logged on are read anew from it. False when it does
    /// not know that user, who must then be logged off.
    bool CheckAgainstRules();

    bool CheckUserRights(WindowKind window, Command command) const;
    /// `withoutEvent` is an ordinary user's answer for the id 0.
    bool IsEventPermitted(EventId id, bool withoutEvent) const { return PermittedEvents(withoutEvent)(id); }
    EventFilter PermittedEvents(bool withoutEvent) const;

    /// Of the current user; the administrator's when nobody is named.
    PasswordChange ChangePassword(std::string_view oldPassword, std::string_view newPassword);

private:
    struct User {
        LoginState state{};
        std::string name;
        std::shared_ptr<const std::vector<EventId>> permitted;  ///< ascending; null for all
    };

    void SetCurrentUser(std::string_view name, LoginState state);

    CRulesDB& m_rules;
    SessionTrees& m_trees;
    Options& m_options;
    const UserListener m_listener;
    Locked<User> m_user;
};

}  // namespace ql
