// Traffic counters by category, as the station and login-user tables keep them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ProtocolNames.h"

namespace ql {

class ByteReader;
class ByteWriter;

/// A traffic category is the number of a session type.
inline constexpr size_t kTrafficCategories = 10;

constexpr bool IsTrafficCategory(SessionType type) {
    return static_cast<size_t>(type) < kTrafficCategories;
}

/// Anything less counts as no traffic.
inline constexpr double kLeastTraffic = 0.1;

using TrafficAmounts = std::array<double, kTrafficCategories>;  ///< bytes
using TrafficCounts = std::array<int32_t, kTrafficCategories>;

struct Traffic {
    TrafficAmounts amounts{};
    TrafficCounts counts{};
};

/// A table's totals before any traffic. The two news-article categories are negative until they are first used.
inline constexpr TrafficAmounts kNoTraffic{0, 0, 0, 0, 0, -1, -1, 0, 0, 0};

/// Files hold amounts as 32-bit floats. Older ones have fewer categories; what is not a number reads as 0.
void WriteAmounts(ByteWriter& out, const TrafficAmounts& amounts);
TrafficAmounts ReadAmounts(ByteReader& in, size_t categories = kTrafficCategories);
double ReadAmount(ByteReader& in);

/// A figure of the statistics: rounded to a whole number, with a comma between groups of three digits whatever the
/// locale, as in "1,234".
std::string FormatCount(double value);

/// The number of categories with traffic or, with `countZeros`, of those that are not negative.
int CountActiveCategories(const TrafficAmounts& totals, bool countZeros);

inline void AddToCount(int32_t& count, int32_t more) {
    count = static_cast<int32_t>(std::clamp<int64_t>(int64_t{count} + more, INT32_MIN, INT32_MAX));
}

/// Adds to one of a table's totals, which may still hold the negative mark.
inline void AddToTotal(double& total, double amount) {
    if (amount > 0) total = (total < 0 ? 0 : total) + amount;
}

}  // namespace ql
