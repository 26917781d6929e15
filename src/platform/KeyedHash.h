// Hashes under a key drawn at start, for tables whose keys an attacker chooses.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/Bytes.h"

namespace ql {

/// Fills the bytes from the kernel's random source.
void FillRandom(MutableBytes bytes);

namespace detail {
std::array<uint64_t, 4> DrawHashKey();

inline uint64_t FoldedProduct(uint64_t a, uint64_t b) {
    const __uint128_t product = __uint128_t{a} * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}
}  // namespace detail

inline uint64_t KeyedHash(uint64_t first, uint64_t second = 0) {
    static const std::array<uint64_t, 4> key = detail::DrawHashKey();
    return detail::FoldedProduct(detail::FoldedProduct(first ^ key[0], second ^ key[1]) ^ key[2], key[3]);
}

uint64_t KeyedHash(std::string_view text);
/// The same as `KeyedHash` of the text with its ASCII capitals made small, without making that copy.
uint64_t KeyedHashNoCase(std::string_view text);

/// The hasher for unordered containers keyed by numbers or texts from the network.
struct KeyedHasher {
    using is_transparent = void;
    size_t operator()(uint64_t number) const noexcept { return KeyedHash(number); }
    size_t operator()(std::string_view text) const { return KeyedHash(text); }
};

}  // namespace ql
