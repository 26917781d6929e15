// The two directions of a session's data, and a pair of values indexed by them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ql {

/// Who sent the data.
enum class Direction : uint8_t { Server = 0, Client = 1 };

constexpr Direction Opposite(Direction direction) {
    return direction == Direction::Client ? Direction::Server : Direction::Client;
}

inline constexpr std::array kBothDirections{Direction::Client, Direction::Server};

template <typename T>
class PerDirection {
public:
    T& operator[](Direction direction) { return m_values[static_cast<size_t>(direction)]; }
    const T& operator[](Direction direction) const { return m_values[static_cast<size_t>(direction)]; }

private:
    std::array<T, 2> m_values{};
};

}  // namespace ql
