// Bytes as the hex and EBCDIC displays show them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ql {

/// The two upper-case hexadecimal digits of a byte.
constexpr std::array<char, 2> ByteToHex(uint8_t byte) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

/// EBCDIC text in ASCII, byte for byte.
std::string BytesToPrintable(std::string_view ebcdic);

}  // namespace ql
