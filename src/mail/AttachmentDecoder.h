// Turns the content of a message part back into the bytes that were attached.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mail/MailMessage.h"

namespace ql {

/// Nothing when the encoding is unknown, or the text holds no block of the kind that it names.
std::optional<std::string> DecodeBuffer(MailEncoding encoding, std::string_view text);

/// By the part's encoding; a BinHex file that is declared binary is unpacked as well.
std::optional<std::string> DecodePart(const MailBody& part);

}  // namespace ql
