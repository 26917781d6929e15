// The texts of the main frame and of its dialogs.
#pragma once

#include <array>

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry ServicesPage{11446, "Services"};
inline constexpr StringEntry ClientsPage{11447, "Clients"};
inline constexpr StringEntry ServersPage{11464, "Servers"};
inline constexpr StringEntry RulesPage{11787, "Rules"};
inline constexpr StringEntry ActiveSessionsPage{11684, "Active sessions"};
inline constexpr StringEntry ClientServerBlockerPage{11706, "Client - Server - Blocker"};
inline constexpr StringEntry ServerClientBlockerPage{11707, "Server - Client - Blocker"};
inline constexpr StringEntry BlockerServerClientPage{11708, "Blocker - Server - Client "};
inline constexpr StringEntry BlockerClientServerPage{11709, "Blocker - Client - Server"};

inline constexpr StringEntry PauseQuestion{
    11567, "Pausing the tracing process will close all currently open session logs.\nProceed with pause ?"};
inline constexpr StringEntry StartCommand{11568, "St&art"};
inline constexpr StringEntry ResumeCommand{11569, "Res&ume"};
inline constexpr StringEntry PauseCommand{11570, "P&ause"};
inline constexpr StringEntry TracingNotActive{11699, "Tracing not active"};
inline constexpr StringEntry TracingPaused{11700, "Tracing paused"};
inline constexpr StringEntry TracingActive{11701, "Tracing active"};
inline constexpr StringEntry ViewingMode{11723, "Viewing mode"};

inline constexpr StringEntry CloseQuestion{11585, "Close Quenderlane-3 ?"};
inline constexpr StringEntry PreparingToClose{12261, "Preparing to close the application..."};
inline constexpr StringEntry PreparingToClear{12262, "Preparing to clear workspace..."};
inline constexpr StringEntry ClearingWorkspace{12263, "Clearing workspace..."};

inline constexpr StringEntry NoStoredPassword{
    11564, "Unable to get the password from Registry.\nPlease reinstall the product."};
inline constexpr StringEntry WrongOldPassword{11565, "The password you typed is incorrect.\nPlease try again."};
inline constexpr StringEntry PasswordsDiffer{11566,
                                             "The new and confirmed passwords do not match.\nPlease type them again."};
inline constexpr StringEntry InvalidUserName{12269, "Invalid user name specified."};
inline constexpr StringEntry CannotLogOn{12270, "The system cannot log you on. Please reenter the password."};
inline constexpr StringEntry LogOffCommand{12271, "&Log off %s..."};
inline constexpr StringEntry LogOffQuestion{12272, "Are you sure you want to log off?"};
inline constexpr StringEntry LoginCommand{12273, "&Login"};
inline constexpr StringEntry NoUsersDatabase{12274, "Error opening users database."};
inline constexpr StringEntry UserNotRegistered{
    12293, "User \"%s\" is not registered for this workspace. The system will log you out."};
inline constexpr StringEntry PasswordTitle{12290, "%s's password"};

/// The lines of the start-up warning.
inline constexpr std::array<StringEntry, 10> EntryWarning{{
    {11659,
     "Quenderlane-3 is a network protection tool and as such it can be configured to \"view\" network traffic content "
     "and/or \"block\" network communications."},
    {11660, "Please note that improper use of these capabilities on a public network"},
    {11661, "may violate a state or federal law."},
    {11662, " "},
    {11663, "By choosing \"Continue\" you confirm that you are authorized to monitor this network,"},
    {11664, "and that you will not use Quenderlane-3 for"},
    {11665, "unauthorized, improper, or illegal purposes."},
    {11666, " "},
    {11667, "If you need to take further action before using the software choose  \"Exit\"."},
    {11668, "Otherwise choose \"Continue\"."},
}};

}  // namespace ql::Str
