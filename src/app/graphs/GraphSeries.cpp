#include "app/graphs/GraphSeries.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "store/tables/StationTable.h"

namespace ql {
namespace {

/// Smaller moves leave the bars as they are.
constexpr double kLeastMove = 1;
/// A picture of shares needs at least this much.
constexpr double kLeastSum = 0.1;

double BytesOf(const TrafficAmounts& amounts, SessionType protocol) {
    return IsTrafficCategory(protocol) ? std::max(amounts[static_cast<size_t>(protocol)], 0.0) : 0;
}

}  // namespace

GraphKind KindOf(GraphChoice choice) {
    return choice == GraphChoice::Distribution ? GraphKind::Shares : GraphKind::OverTime;
}

bool HasRestChannel(GraphChoice choice) {
    return choice == GraphChoice::TopTotal || choice == GraphChoice::TopPerProtocol;
}

double ColumnValue(const TrafficAmounts& amounts, std::span<const SessionType> protocols) {
    double sum = 0;
    for (const SessionType protocol : protocols) sum += BytesOf(amounts, protocol);
    return sum;
}

GraphValues GatherValues(const GraphRequest& request, const CStationTable& table) {
    const auto stationAmounts = [&table](StationId id) {
        const std::optional<StationRow> row = table.GetRow(id);
        return row ? row->traffic.amounts : TrafficAmounts{};
    };
    GraphValues sample;
    switch (request.choice) {
        case GraphChoice::TopTotal:
        case GraphChoice::TopPerProtocol:
            for (const StationId id : request.stations) {
                sample.values.push_back(ColumnValue(stationAmounts(id), request.protocols));
            }
            sample.total = ColumnValue(table.GetTotals(), request.protocols);
            break;
        case GraphChoice::Distribution:
        case GraphChoice::NetworkOverTime:
        case GraphChoice::StationOverTime: {
            const TrafficAmounts amounts = request.choice == GraphChoice::StationOverTime && !request.stations.empty()
                                               ? stationAmounts(request.stations.front())
                                               : table.GetTotals();
            for (const SessionType protocol : request.protocols) sample.values.push_back(BytesOf(amounts, protocol));
            break;
        }
    }
    return sample;
}

bool IsSampleDue(GraphChoice choice, bool forced, int64_t seconds) {
    return forced || choice != GraphChoice::Distribution || seconds % kDistributionPeriod == 0;
}

GraphSeries::GraphSeries(GraphKind kind, size_t channels, bool withRest)
    : m_kind(kind), m_channels(channels), m_withRest(withRest && channels > 1), m_current(channels) {}

void GraphSeries::SetAccumulated(bool accumulated) {
    m_accumulated = accumulated;
    m_first = true;
}

std::optional<std::vector<double>> GraphSeries::Add(const GraphValues& sample) {
    if (m_channels == 0) return std::nullopt;
    Stack(sample);
    const bool changed = TakeGrowth() || m_first;
    m_first = false;
    const std::vector<double> percentages = Percentages();
    if (m_kind == GraphKind::OverTime) return percentages;

    const double sum = std::accumulate(percentages.begin(), percentages.end(), 0.0);
    if (sum <= kLeastSum || !changed) return std::nullopt;
    std::vector<double> shares(percentages.size());
    std::ranges::transform(percentages, shares.begin(), [sum](double part) { return part / sum; });
    return shares;
}

/// The bands over time lie on each other, so each value includes those below it.
void GraphSeries::Stack(const GraphValues& sample) {
    const size_t given = m_channels - (m_withRest ? 1 : 0);
    const bool stacked = m_kind == GraphKind::OverTime;
    for (size_t i = 0; i < given; ++i) {
        const double value = i < sample.values.size() ? std::max(sample.values[i], 0.0) : 0;
        m_current[i] = value + (stacked && i > 0 ? m_current[i - 1] : 0);
    }
    // The table's total also counts stations that are not monitored, so it is never below their sum.
    if (m_withRest) m_current.back() = std::max(sample.total, stacked ? m_current[given - 1] : 0);
}

/// Returns whether a value moved enough to draw the bars anew. A reset counts as no growth, and the first sample of
/// a graph, which has nothing to grow from, as none either.
bool GraphSeries::TakeGrowth() {
    const std::vector<double> now = m_current;
    bool changed = false;
    for (size_t i = 0; i < m_channels; ++i) {
        const double before = m_previous ? (*m_previous)[i] : now[i];
        if (m_accumulated) {
            changed |= std::abs(now[i] - before) > kLeastMove;
        } else {
            m_current[i] = std::max(now[i] - before, 0.0);
            if (m_kind == GraphKind::OverTime && i > 0) m_current[i] = std::max(m_current[i], m_current[i - 1]);
            changed |= m_current[i] >= kLeastMove;
        }
    }
    m_previous = now;
    return changed;
}

std::vector<double> GraphSeries::Percentages() const {
    double scale = 0;
    if (m_kind == GraphKind::OverTime) {
        scale = m_current.back();
    } else {
        scale = std::accumulate(m_current.begin(), m_current.end(), 0.0);
    }
    std::vector<double> percentages(m_channels, 0.0);
    if (scale <= 0) return percentages;
    for (size_t i = 0; i < m_channels; ++i) percentages[i] = std::min(m_current[i] * 100 / scale, kHighestShare);
    return percentages;
}

}  // namespace ql
