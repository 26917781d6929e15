// An alert in the formats of the two log analysers.
#pragma once

#include <string>

namespace ql {

class Alert;

// SessionData and SecurityData, without line ends. Empty unless exactly one side lies in the local network.
std::string FormatTelemateRecords(const Alert& alert);

std::string FormatWebTrendsLine(const Alert& alert);

}  // namespace ql
