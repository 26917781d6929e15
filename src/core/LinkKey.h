// The key of the console link: eight bytes, stored sealed in the settings and handed to the console client.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Settings.h"

namespace ql {

class CBlowfish;

using LinkKey = std::array<uint8_t, 8>;

/// How a key is written: as its eight bytes, or as sixteen hexadecimal digits.
enum class KeyForm : uint8_t { Characters = 0, Hexadecimal = 1 };

/// The stored key, unsealed with the installation's cipher; the installation's default key when none is stored whole.
LinkKey LoadEncryptionKey(const CRegProfile& settings, const CBlowfish& cipher);
/// The setting that stores the key, sealed, with the form it was entered in.
CRegProfile::Change EncryptionKeySetting(const LinkKey& key, KeyForm form, const CBlowfish& cipher);

/// Characters up to the first zero byte, or the digits in upper case.
std::string FormatEncryptionKey(const LinkKey& key, KeyForm form);
/// One to eight bytes, or an even number of two to sixteen digits; a key of zero bytes only is refused, since it
/// is what two empty fields would give.
std::optional<LinkKey> ParseEncryptionKey(std::string_view text, KeyForm form);
/// Whether the key reads back the same in characters: no zero byte within it and nothing unprintable.
bool IsPrintableKey(const LinkKey& key);

/// The stored key as sixteen digits.
std::string GetEncryptionKeyHex(const CRegProfile& settings, const CBlowfish& cipher);

}  // namespace ql
