// Rebuilds a session's tree record from its log file.
#pragma once

#include <optional>

#include "core/Records.h"

namespace ql {

struct WorkspaceData;

/// Nothing for a log without an alert, or one that archives a block. Stations and texts are entered into the tables
/// anew, since the ids that the log holds may be newer than the saved tables.
std::optional<EventRecord> ReadLoggedSession(WorkspaceData& data, LogId id);

}  // namespace ql
