// The meaning of the stored window layout's numbers.
#pragma once

#include "core/Options.h"

namespace ql::layout {

/// Indexes of WindowLayout::values.
enum Value { LeftWidth, UpperHeight, ToolBar, StatusBar, CornerButtons, TipBar, TreeTab, StatisticsTab };

}  // namespace ql::layout
