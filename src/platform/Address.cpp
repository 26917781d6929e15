#include "platform/Address.h"

#include <arpa/inet.h>

#include <charconv>

namespace ql {

std::optional<Ipv4Address> Ipv4Address::Parse(std::string_view text) {
    if (text.size() >= INET_ADDRSTRLEN || text.find('\0') != std::string_view::npos) return std::nullopt;
    in_addr parsed{};
    if (inet_pton(AF_INET, std::string(text).c_str(), &parsed) != 1) return std::nullopt;
    return FromNetworkOrder(parsed.s_addr);
}

std::string Ipv4Address::ToString() const {
    std::string text;
    for (const uint8_t byte : bytes) {
        if (!text.empty()) text += '.';
        text += std::to_string(byte);
    }
    return text;
}

std::optional<MacAddress> MacAddress::Parse(std::string_view text) {
    MacAddress address;
    for (size_t i = 0; i < address.bytes.size(); ++i) {
        if (i > 0 && (text.starts_with(':') || text.starts_with('-'))) text.remove_prefix(1);
        if (text.size() < 2) return std::nullopt;
        const char* const end = text.data() + 2;
        if (std::from_chars(text.data(), end, address.bytes[i], 16).ptr != end) return std::nullopt;
        text.remove_prefix(2);
    }
    return text.empty() ? std::optional(address) : std::nullopt;
}

std::string MacAddress::ToString(std::string_view separator) const {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string text;
    for (const uint8_t byte : bytes) {
        if (!text.empty()) text += separator;
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

}  // namespace ql
