#include "mail/Charset.h"

#include "core/Ascii.h"
#include "core/text/CodePage.h"
#include "core/text/Utf8.h"

namespace ql {

std::optional<std::string> DeclaredCharsetToUtf8(std::string_view text, std::string_view charset) {
    const std::string name = ToUpper(Trim(charset));
    if (name.empty() || name == "UNKNOWN") return std::nullopt;
    // Mailers declare ASCII for text that is not, which the display mode reads better than a refusal would.
    if (name == "UTF-8" || name == "UTF8" || name == "US-ASCII" || name == "ASCII" || IsAsciiText(text)) {
        return std::nullopt;
    }
    return CharsetToUtf8(text, name, Unconvertible::Refuse);
}

}  // namespace ql
