// The numbers by which tables, records and files refer to each other.
#pragma once

#include <cstdint>

namespace ql {

using StationId = int32_t;  ///< in the client or the server station table
using TextId = int32_t;     ///< in the user or the miscellaneous text table
using EventId = int32_t;
using ServiceId = int32_t;
using LogId = int32_t;  ///< the number of a session log file
using SessionId = int32_t;

inline constexpr StationId kNoStation = -1;
inline constexpr TextId kNoText = -1;
inline constexpr EventId kNoEvent = -1;
inline constexpr LogId kNoLog = -1;

}  // namespace ql
