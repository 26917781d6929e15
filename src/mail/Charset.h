// Text of a declared charset as UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ql {

/// Nothing when the charset is unknown or the text is no text of it, and for UTF-8 and ASCII, which the reader of
/// captured text takes as they stand.
std::optional<std::string> DeclaredCharsetToUtf8(std::string_view text, std::string_view charset);

}  // namespace ql
