// The texts of the dialogs that make a rule of one selected row.
#pragma once

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry ExcludeServiceCaption{11914, "Exclude Service"};

/// By pair code.
inline constexpr StringEntry BlockPairTexts[] = {
    {1038, "Block %s for the specific client and server."},
    {1039, "Block %s for the group of clients defined for the event and the specific server."},
    {1040, "Block %s for the specific client and the group of servers defined for the event."},
    {1041, "Block %s for the group of clients and group of servers as defined for the event."}};
inline constexpr StringEntry RulePairTexts[] = {{1042, "%s %s for the specific client and server."},
                                                {1043, "%s %s for any client and the specific server."},
                                                {1044, "%s %s for the specific client and any server."},
                                                {1045, "%s %s for any client and any server."}};

inline constexpr StringEntry ReachedThroughProxy{
    12257,
    "This page was accessed via proxy server -\nto block this session choose \"Define URL blocker by Category\" "
    "option"};

}  // namespace ql::Str
