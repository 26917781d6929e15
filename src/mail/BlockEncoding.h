// Uuencode, xxencode and BinHex: blocks of lines that stand amid ordinary text and are told from it by their looks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mail/TransferEncoding.h"

namespace ql {

/// Each gives nothing when the text holds no block of its kind.
std::optional<std::string> DecodeUuencode(std::string_view text);
std::optional<std::string> DecodeXxencode(std::string_view text);
/// The whole stream with its runs expanded; header, forks and checksums are not taken apart.
std::optional<std::string> DecodeBinHex(std::string_view text);

/// Uuencode or Xxencode, by the second line of a block; nothing when that is neither.
std::optional<MailEncoding> DetectBlockEncoding(std::string_view block);

bool IsBlockBeginLine(std::string_view line);
bool IsBlockEndLine(std::string_view line);

}  // namespace ql
