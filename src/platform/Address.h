// IPv4 and MAC addresses. Both hold their bytes in wire order, so they can stand in packed records.
#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/KeyedHash.h"

namespace ql {

struct [[gnu::packed]] Ipv4Address {
    std::array<uint8_t, 4> bytes{};

    constexpr Ipv4Address() = default;
    constexpr Ipv4Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) : bytes{a, b, c, d} {}

    /// From and to the number in which 10.0.0.1 is 0x0A000001.
    static constexpr Ipv4Address FromHostOrder(uint32_t value) {
        return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    }
    constexpr uint32_t HostOrder() const {
        return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
    }

    /// From and to the four bytes taken as one machine word, as sockets and stored integers have them.
    static constexpr Ipv4Address FromNetworkOrder(uint32_t value) { return FromHostOrder(__builtin_bswap32(value)); }
    constexpr uint32_t NetworkOrder() const { return __builtin_bswap32(HostOrder()); }

    /// Exactly four dotted decimal numbers.
    static std::optional<Ipv4Address> Parse(std::string_view text);
    std::string ToString() const;

    constexpr bool IsZero() const { return HostOrder() == 0; }
    constexpr Ipv4Address operator&(Ipv4Address mask) const { return FromHostOrder(HostOrder() & mask.HostOrder()); }
    constexpr bool operator==(const Ipv4Address& other) const { return HostOrder() == other.HostOrder(); }
    constexpr auto operator<=>(const Ipv4Address& other) const { return HostOrder() <=> other.HostOrder(); }
};
static_assert(sizeof(Ipv4Address) == 4 && alignof(Ipv4Address) == 1);

struct [[gnu::packed]] MacAddress {
    std::array<uint8_t, 6> bytes{};

    /// Twelve hexadecimal digits, in pairs that ':' or '-' may separate.
    static std::optional<MacAddress> Parse(std::string_view text);
    /// Upper-case pairs with the separator between them.
    std::string ToString(std::string_view separator = ":") const;

    /// The first byte is the highest.
    constexpr uint64_t Number() const {
        if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
            return uint64_t{bytes[0]} << 40 | uint64_t{bytes[1]} << 32 | uint64_t{bytes[2]} << 24 |
                   uint64_t{bytes[3]} << 16 | uint64_t{bytes[4]} << 8 | bytes[5];
        }
        // Two loads where the compiler would otherwise assemble it byte by byte, for every frame's addresses.
        uint32_t high = 0;
        uint16_t low = 0;
        std::memcpy(&high, bytes.data(), sizeof high);
        std::memcpy(&low, bytes.data() + sizeof high, sizeof low);
        return uint64_t{__builtin_bswap32(high)} << 16 | __builtin_bswap16(low);
    }
    constexpr bool IsZero() const { return Number() == 0; }
    constexpr bool operator==(const MacAddress& other) const { return Number() == other.Number(); }
    constexpr auto operator<=>(const MacAddress& other) const { return Number() <=> other.Number(); }
};
static_assert(sizeof(MacAddress) == 6 && alignof(MacAddress) == 1);

/// One end of a connection; the port is a host-order number.
struct Endpoint {
    Ipv4Address address;
    uint16_t port = 0;

    constexpr uint64_t Number() const { return uint64_t{address.HostOrder()} << 16 | port; }
    auto operator<=>(const Endpoint&) const = default;
};

}  // namespace ql

template <>
struct std::hash<ql::Ipv4Address> {
    size_t operator()(ql::Ipv4Address address) const noexcept { return ql::KeyedHash(address.NetworkOrder()); }
};

template <>
struct std::hash<ql::MacAddress> {
    size_t operator()(ql::MacAddress address) const noexcept { return ql::KeyedHash(address.Number()); }
};

template <>
struct std::hash<ql::Endpoint> {
    size_t operator()(ql::Endpoint endpoint) const noexcept { return ql::KeyedHash(endpoint.Number()); }
};
