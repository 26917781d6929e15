// Views and buffers of raw bytes, and the conversions between bytes, texts and packed records.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ql {

static_assert(std::endian::native == std::endian::little, "stored records are little-endian packed structs");

using ByteView = std::span<const uint8_t>;
using MutableBytes = std::span<uint8_t>;
using ByteBuffer = std::vector<uint8_t>;

inline std::string_view AsText(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline ByteView AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline ByteBuffer ToBuffer(ByteView bytes) {
    return {bytes.begin(), bytes.end()};
}

inline void Append(ByteBuffer& buffer, ByteView bytes) {
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
}

template <class T>
concept PlainRecord = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>;

/// The bytes of a packed record, as they stand in a file.
template <PlainRecord T>
ByteView BytesOf(const T& record) {
    return {reinterpret_cast<const uint8_t*>(&record), sizeof(T)};
}

/// A 16-bit field that a stored record keeps in network order; it reads and assigns as a host number.
class [[gnu::packed]] BigEndian16 {
public:
    constexpr BigEndian16() = default;
    constexpr BigEndian16(uint16_t value) : m_high(value >> 8), m_low(value & 0xFF) {}
    constexpr operator uint16_t() const { return static_cast<uint16_t>(m_high << 8 | m_low); }

private:
    uint8_t m_high = 0;
    uint8_t m_low = 0;
};

/// A 64-bit count as a 32-bit field holds it.
constexpr uint32_t Saturate32(uint64_t value) {
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

}  // namespace ql
