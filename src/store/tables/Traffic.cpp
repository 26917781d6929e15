#include "store/tables/Traffic.h"

#include <cmath>

#include "core/Format.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

namespace ql {

void WriteAmounts(ByteWriter& out, const TrafficAmounts& amounts) {
    std::array<float, kTrafficCategories> stored{};
    std::ranges::copy(amounts, stored.begin());
    out.Write(stored);
}

TrafficAmounts ReadAmounts(ByteReader& in, size_t categories) {
    TrafficAmounts amounts{};
    for (size_t category = 0; category < categories; ++category) amounts[category] = ReadAmount(in);
    return amounts;
}

double ReadAmount(ByteReader& in) {
    const auto amount = in.Read<float>();
    return std::isfinite(amount) ? amount : 0;
}

std::string FormatCount(double value) {
    constexpr size_t kGroup = 3;
    std::string text = Format("%.0f", value);
    const size_t digits = text.find_first_of("0123456789");
    if (digits == std::string::npos) return text;
    for (size_t comma = text.size(); comma > digits + kGroup; comma -= kGroup) text.insert(comma - kGroup, 1, ',');
    return text;
}

int CountActiveCategories(const TrafficAmounts& totals, bool countZeros) {
    const double least = countZeros ? 0 : kLeastTraffic;
    return static_cast<int>(std::ranges::count_if(totals, [least](double total) { return total >= least; }));
}

}  // namespace ql
