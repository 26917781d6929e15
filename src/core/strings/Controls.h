// The texts of the reusable widgets.
#pragma once

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry CornerButtonTip{
    11584, "Press here to invoke Context Menu - also available using right mouse button"};
inline constexpr StringEntry ActionButtonTip{12232, "Action"};

}  // namespace ql::Str
