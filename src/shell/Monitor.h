// Runs the program: in its window where there is a display, else unattended.
#pragma once

#include "app/startup/CommandLine.h"
#include "core/Home.h"

namespace ql {

/// Returns the exit status. Throws Error when the start fails.
int RunMonitor(const Home& home, CommandLine line);

}  // namespace ql
