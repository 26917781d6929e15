// The encoded words of RFC 2047, in which header fields carry text beyond ASCII.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/CodePage.h"

namespace ql {

enum class MailCharset : uint8_t { Latin1 = 0, Iso2022Jp = 1, EucJp = 2, EucKr = 3 };

/// The first known charset whose name begins with `name`.
std::optional<MailCharset> GetCharsetIndex(std::string_view name);

/// The text unfolded and with its encoded words decoded. Japanese and Korean charsets come in the code page's own
/// encoding, others (UTF-8 too) as their bytes. A word never yields a line end, so it cannot forge a field.
std::string DecodeEncodedWords(std::string_view text, CodePage page = SystemCodePage());

/// The same for the header of a message; nothing when no empty line ends it.
std::optional<std::string> DecodeHeaderBlock(std::string_view message, CodePage page = SystemCodePage());

}  // namespace ql
