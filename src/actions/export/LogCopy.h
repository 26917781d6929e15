// Exported copies of session logs.
#pragma once

#include "platform/File.h"

namespace ql {

// Copies the log to a new file qz3XXXX.tmp. Throws Error, and leaves no partial copy.
void CopyLogInto(const Path& log, const Path& folder);

}  // namespace ql
