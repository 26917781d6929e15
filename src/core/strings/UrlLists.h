// The texts of the dialogs that file URLs under categories.
#pragma once

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry AssignOneCategory{12201, "Please assign at least one category to the URL."};
inline constexpr StringEntry UrlLookupFailed{11928, "Failed to find site '%s'."};
inline constexpr StringEntry UrlLookupFailedAsk{
    11930, "Failed to find site '%s'.\nDo you want to specify IP address by yourself?"};
inline constexpr StringEntry RemoveUrlQuestion{11926, "Remove the URL\n%s?"};
inline constexpr StringEntry TypeValidUrl{11927, "Please type a valid URL address."};

}  // namespace ql::Str
