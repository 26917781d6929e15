// Puts a security violation into words.
#pragma once

#include <string>

#include "core/Records.h"

namespace ql {

class CStationTable;

/// The sentence that describes one violation, with the stations' present names.
std::string ViolationComment(const SecViolRecord& record, const CStationTable& clients, const CStationTable& servers);

}  // namespace ql
