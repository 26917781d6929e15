#include "store/tables/Traffic.h"

#include <cmath>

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

int CountActiveCategories(const TrafficAmounts& totals, bool countZeros) {
    const double least = countZeros ? 0 : kLeastTraffic;
    return static_cast<int>(std::ranges::count_if(totals, [least](double total) { return total >= least; }));
}

}  // namespace ql
