// The string table's entries for the updates of the rules, the URL list and the virus library.
#pragma once

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry SelectUpdateTitle{12202, "Select the Downloaded Quenderlane-3 Subscription Update File"};
inline constexpr StringEntry RulesUpdated{12242, "Quenderlane-3 has successfully updated your rule definitions"};
inline constexpr StringEntry UrlListUpdated{12207, "Quenderlane-3 has successfully updated your URL control list"};
inline constexpr StringEntry VirusLibraryUpdated{12206,
                                                 "Quenderlane-3 has successfully updated your virus detection library"};
inline constexpr StringEntry UpdateFailed{12208, "Update function failed \n(probably invalid archive selected)"};
inline constexpr StringEntry CannotStartChild{11516, "Error Loading child process"};

}  // namespace ql::Str
