// The UTF-16 names that logon messages carry.
#pragma once

#include <string>

#include "platform/Bytes.h"

namespace ql {

// Little-endian text up to its first zero unit or its end. Half a surrogate pair becomes U+FFFD.
std::string Utf16ToUtf8(ByteView text);

}  // namespace ql
