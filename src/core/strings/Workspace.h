// The string table's entries for opening, saving, creating and switching workspaces.
#pragma once

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry StartViewer{11903,
                                         "Quenderlane-3 is running in the Tracing mode.\n"
                                         "To open a workspace, Quenderlane must be in the Viewing mode.\n"
                                         "Start another Quenderlane in the Viewing mode now?"};
inline constexpr StringEntry OpenWorkspaceTitle{11967, "Open Workspace"};
inline constexpr StringEntry WorkspaceAlreadyOpen{11908, "This workspace is already open"};
inline constexpr StringEntry CannotOpenWorkspace{11782, "Can't open workspace"};
inline constexpr StringEntry SaveSuspendsTracing{11715,
                                                 "Saving (creating) the workspace will suspend the tracing and\n"
                                                 "close all  currently open sessions logs.\n"
                                                 "Continue saving(creating)?"};
inline constexpr StringEntry SaveWorkspaceTitle{11717, "Save Workspace"};
inline constexpr StringEntry CannotSaveWorkspace{11720, "Cannot save workspace to\n%s"};
inline constexpr StringEntry SavingWorkspace{11722, "Saving workspace - please wait"};
inline constexpr StringEntry NoDiskSpace{11765, "Can't complete save operation -\nno disk space available"};
inline constexpr StringEntry CopyingWorkspace{12264, "Copying workspace..."};
inline constexpr StringEntry NewWorkspaceTitle{11763, "Select New Workspace"};
inline constexpr StringEntry CannotSwitchWorkspace{11761, "Cannot switch to the workspace\n%s"};
inline constexpr StringEntry ClosingDatabase{11760, "Closing database"};
inline constexpr StringEntry NoAlternateWorkspace{11772, "No alternate workspace specified"};
inline constexpr StringEntry SelectADay{12415, "Please select at least one day..."};
inline constexpr StringEntry RunOnSwitchTitle{11778, "Execute when switching workspace"};

}  // namespace ql::Str
