// The string table's entries for the content checks.
#pragma once

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry UntitledAttachment{11680, "Untitled"};
inline constexpr StringEntry UrlListName{11906, "WebTrack URL subscription list"};
inline constexpr StringEntry LastSubscriptionAlertSection{11907, "LastSubscriptionAlert"};
inline constexpr StringEntry VirusListName{12521, "XR virus list"};

}  // namespace ql::Str
