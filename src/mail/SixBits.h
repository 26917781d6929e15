// What base64, uuencode, xxencode and BinHex share: characters that stand for six bits each.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ql {

class SixBitAlphabet {
public:
    constexpr explicit SixBitAlphabet(std::string_view digits) {
        m_values.fill(kNone);
        for (size_t value = 0; value < digits.size(); ++value) Set(digits[value], static_cast<uint8_t>(value));
    }

    constexpr void Set(char digit, uint8_t value) { m_values[static_cast<uint8_t>(digit)] = value; }
    constexpr uint8_t ValueOf(char digit) const { return m_values[static_cast<uint8_t>(digit)]; }
    constexpr bool Has(char digit) const { return ValueOf(digit) != kNone; }
    bool HasAll(std::string_view text) const {
        return std::ranges::all_of(text, [this](char digit) { return Has(digit); });
    }

private:
    static constexpr uint8_t kNone = 0xFF;

    std::array<uint8_t, 256> m_values{};
};

/// Gathers six-bit values into bytes.
class SixBitJoiner {
public:
    void Add(uint8_t value, std::string& out) {
        m_bits = m_bits << 6 | value;
        m_count += 6;
        if (m_count < 8) return;
        m_count -= 8;
        out += static_cast<char>(m_bits >> m_count);
    }

    /// Whether two or three values of a group of four have come, so that padding may follow.
    bool AwaitsPadding() const { return m_count == 4 || m_count == 2; }

private:
    uint32_t m_bits = 0;
    int m_count = 0;
};

}  // namespace ql
