// A run without a window: traces at once, speaks on standard error, and ends at a signal or with its capture files.
#pragma once

#include "app/startup/CommandLine.h"
#include "core/Home.h"

namespace ql {

/// The program's exit status. Throws Error when the start fails.
int RunUnattended(const Home& home, CommandLine line);

}  // namespace ql
