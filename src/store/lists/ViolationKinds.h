// What is said about each kind of security violation, and when two reports are one activity.
#pragma once

#include <string>

#include "core/Records.h"

namespace ql {

class CStationTable;

/// Both are empty for an unknown kind.
std::string ViolationName(ViolationKind kind);
std::string ViolationDescription(ViolationKind kind);

/// The sentence that describes one violation, with the stations' present names.
std::string ViolationComment(const SecViolRecord& record, const CStationTable& clients, const CStationTable& servers);

}  // namespace ql
