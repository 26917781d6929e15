// The string table's entries for options and workspaces.
#pragma once

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry DefaultBlockMessage{12288, "Access blocked - please contact your system administrator"};

}  // namespace ql::Str
