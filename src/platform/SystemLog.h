// This machine's system log, and its name.
#pragma once

#include <string>

namespace ql {

// One informational entry. The library keeps `source`, so it must be a literal. May wait for a busy log daemon.
void WriteSystemLog(const char* source, const std::string& text);

// Empty when the machine has none.
std::string LocalHostName();

}  // namespace ql
