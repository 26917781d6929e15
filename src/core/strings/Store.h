// The string table's entries for session logs, alerts and new activity.
#pragma once

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry LowDiskSpace{11764, "You are about to run out of disk space.\nPlease free some space."};

inline constexpr StringEntry SuspiciousActivityAlert{12276, "Suspicious Network Activity"};
inline constexpr StringEntry SystemAlert{12296, "Quenderlane-3 Functionality"};

inline constexpr StringEntry NewActivityClient{11476, "Client"};
inline constexpr StringEntry NewActivityServer{11477, "Server"};
inline constexpr StringEntry NewActivityLine{11614, "On %.20s %s %s started %s for the first time\r\n"};

}  // namespace ql::Str
