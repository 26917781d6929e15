// The transfer encodings of MIME, and decoders for the two that are streams. Bad input never fails one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

enum class MailEncoding : uint8_t { SevenBit, EightBit, Binary, Base64, QuotedPrintable, Uuencode, Xxencode, Unknown };

/// By the value of a Content-Transfer-Encoding field.
MailEncoding EncodingOfName(std::string_view name);

/// Whether content in this encoding is its own bytes.
constexpr bool IsUnencoded(MailEncoding encoding) {
    return encoding <= MailEncoding::Binary;
}

/// Stray characters are passed over. After padding, only more base64 is read: a footer adds no bytes.
std::string DecodeBase64Stream(std::string_view text);

/// An '=' that begins no escape stays as it is. Each line keeps its own line end.
std::string DecodeQuotedPrintableStream(std::string_view text);

/// Strict, for texts that are shown: characters outside the alphabet are passed over, but an "=" anywhere but in the
/// last two places of a group of four, or a lone one in the third, is no base64.
std::optional<std::string> DecodeBase64(std::string_view text);

/// Strict likewise: an "=" that begins neither an escape of two hexadecimal digits nor a soft line break is no
/// quoted-printable. Blanks between an "=" and its line end still make a soft break.
std::optional<std::string> DecodeQuotedPrintable(std::string_view text);

/// Turns each `escape` that two hexadecimal digits follow into that byte.
std::string DecodeHexEscapes(std::string_view text, char escape);

}  // namespace ql
