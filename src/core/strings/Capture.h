// The string table's entries for the capture.
#pragma once

#include "core/Strings.h"

namespace ql::Str {

inline constexpr StringEntry TrafficTooHigh{
    12513,
    "Network traffic is too high to be handled by this machine,\n"
    "reduce the types of data you are monitoring or upgrade to a faster machine."};
inline constexpr StringEntry OverloadCounters{12514,
                                              "Total bytes captured %d\n"
                                              "Bytes excluded %d\n"
                                              "TCP sessions excluded %d\n"
                                              "Bytes to parse %d\n"
                                              "TCP sessions to parse %d\n"
                                              "Bytes for statistics only %d\n"
                                              "TCP sessions for statistics only %d\n"
                                              "TCP sessions - queued for parsing %d\n"
                                              "TCP sessions - parsing started %d\n"
                                              "TCP sessions - parsing ended %d"};
inline constexpr StringEntry NeedFasterMachine{12515,
                                               "You need %.0f%% powerful machine to handle your network traffic."};

}  // namespace ql::Str
