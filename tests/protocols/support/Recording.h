// Loads the dialogues between real clients and servers that the scripts in fixtures/ have recorded.
#pragma once

#include "capture/support/ParserHarness.h"

namespace ql::test {

/// Reads fixtures/NAME.turns. Throws when there is no such file.
Dialogue LoadRecording(std::string_view name);

}  // namespace ql::test
