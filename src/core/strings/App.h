// The string table's entries for starting, tracing and closing.
#pragma once

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry ProductName{11560, "Quenderlane"};
inline constexpr StringEntry DeletingLogFiles{11575, "Deleting log files - please wait..."};
inline constexpr StringEntry RecoveryFailed{11588, "Error loading workspace administration utility."};
inline constexpr StringEntry Title{11608, "Vantrel Quenderlane-3"};
inline constexpr StringEntry TitleViewing{11714, "Vantrel Quenderlane-3 - viewing "};
inline constexpr StringEntry InvalidWorkspace{11931, "\"%s\"  is not valid workspace directory"};
inline constexpr StringEntry WorkspaceInUse{12205, "The workspace %s\nis being used by another Quenderlane."};
inline constexpr StringEntry NotEnoughRights{12277,
                                             "You don't have enough rights to perform this operation.\n"
                                             "Only users with administrative privileges are allowed to do it."};
inline constexpr StringEntry InvalidNTAccount{
    12443,
    "The user/password combination of the Quenderlane-3 NT Account is invalid.\n"
    "Some part of the application functionality will be unavailable.\n"
    "Please enter correct account info in the Settings"};

}  // namespace ql::Str
