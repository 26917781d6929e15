#include "core/LinkKey.h"

#include <algorithm>

#include "core/Ascii.h"
#include "core/Blowfish.h"

namespace ql {
namespace {

constexpr std::string_view kSection = "Enterprise";
constexpr std::string_view kKeyName = "EncrKey";
/// The key that the console client gets when none was stored.
constexpr std::string_view kDefaultKeyName = "DefaultLinkKey";
constexpr std::string_view kDefaultKey = "Qz3Agent";

constexpr std::string_view kDigits = "0123456789ABCDEF";

/// The key, the form it was entered in, and seven zero bytes.
using KeyRecord = std::array<uint8_t, 16>;

LinkKey DefaultKey(const CRegProfile& settings) {
    const std::string text = settings.GetString(kSection, kDefaultKeyName, kDefaultKey);
    LinkKey key{};
    std::copy_n(text.begin(), std::min(text.size(), key.size()), key.begin());
    return key;
}

std::optional<uint8_t> Nibble(char digit) {
    const size_t value = kDigits.find(static_cast<char>(std::toupper(static_cast<unsigned char>(digit))));
    if (value == std::string_view::npos) return std::nullopt;
    return static_cast<uint8_t>(value);
}

}  // namespace

LinkKey LoadEncryptionKey(const CRegProfile& settings, const CBlowfish& cipher) {
    std::optional<ByteBuffer> stored = settings.GetBinary(kSection, kKeyName);
    if (!stored || stored->size() != sizeof(KeyRecord)) return DefaultKey(settings);
    cipher.DecryptBuffer(*stored);
    LinkKey key{};
    std::copy_n(stored->begin(), key.size(), key.begin());
    return key;
}

CRegProfile::Change EncryptionKeySetting(const LinkKey& key, KeyForm form, const CBlowfish& cipher) {
    KeyRecord record{};
    std::ranges::copy(key, record.begin());
    record[key.size()] = static_cast<uint8_t>(form);
    cipher.EncryptBuffer(record);
    return {std::string(kSection), std::string(kKeyName), CRegProfile::Value(ToHex(record))};
}

std::string FormatEncryptionKey(const LinkKey& key, KeyForm form) {
    if (form == KeyForm::Characters) {
        const auto end = std::ranges::find(key, 0);
        return std::string(key.begin(), end);
    }
    return ToHex(key);
}

std::optional<LinkKey> ParseEncryptionKey(std::string_view text, KeyForm form) {
    LinkKey key{};
    if (form == KeyForm::Characters) {
        if (text.empty() || text.size() > key.size()) return std::nullopt;
        std::ranges::copy(text, key.begin());
    } else {
        if (text.empty() || text.size() > 2 * key.size() || text.size() % 2 != 0) return std::nullopt;
        for (size_t i = 0; i < text.size(); ++i) {
            const std::optional<uint8_t> nibble = Nibble(text[i]);
            if (!nibble) return std::nullopt;
            key[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? *nibble << 4 : *nibble);
        }
    }
    if (std::ranges::all_of(key, [](uint8_t byte) { return byte == 0; })) return std::nullopt;
    return key;
}

bool IsPrintableKey(const LinkKey& key) {
    const auto end = std::ranges::find(key, 0);
    if (!std::all_of(end, key.end(), [](uint8_t byte) { return byte == 0; })) return false;
    return std::all_of(key.begin(), end, [](uint8_t byte) { return byte >= 0x20 && byte != 0x7F; });
}

std::string GetEncryptionKeyHex(const CRegProfile& settings, const CBlowfish& cipher) {
    return FormatEncryptionKey(LoadEncryptionKey(settings, cipher), KeyForm::Hexadecimal);
}

}  // namespace ql
