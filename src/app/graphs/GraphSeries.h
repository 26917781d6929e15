// What a statistics graph charts: the channels of one request, the values that each second gathers for them from
// the station tables, and the shares in percent that those values become.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Ids.h"
#include "core/ProtocolNames.h"
#include "store/tables/Traffic.h"

namespace ql {

class CStationTable;

enum class GraphChoice {
    TopTotal = 32789,
    TopPerProtocol = 32790,
    Distribution = 32791,
    NetworkOverTime = 32792,
    StationOverTime = 32793,
};

/// Bars of shares, or a scrolling chart of stacked bands.
enum class GraphKind { Shares, OverTime };

inline constexpr size_t kGraphPoints = 120;
inline constexpr size_t kTopStations = 5;
/// The top of the stack stays just below the frame.
inline constexpr double kHighestShare = 99.8;
/// The distribution is drawn anew this often, unless it is asked for.
inline constexpr int kDistributionPeriod = 10;

GraphKind KindOf(GraphChoice choice);
/// The stations of a top-5 graph are topped by one more channel: the traffic of all the others.
bool HasRestChannel(GraphChoice choice);

/// Each channel is bound to its station or protocol, so that a column that appears later moves no value.
struct GraphRequest {
    GraphChoice choice = GraphChoice::NetworkOverTime;
    /// For the protocol graphs the protocols charted; for a top-5 graph the column ranked by, none for the total.
    std::vector<SessionType> protocols;
    /// The ranked stations, or the one station of its own graph.
    std::vector<StationId> stations;
};

struct GraphValues {
    std::vector<double> values;
    /// Of the whole table, for a graph with a rest channel; else 0.
    double total = 0;
};

/// The sum of the categories that a column shows; negative totals mark unused categories and count as 0.
double ColumnValue(const TrafficAmounts& amounts, std::span<const SessionType> protocols);

/// Reads the table under its lock. A station that is gone counts as no traffic.
GraphValues GatherValues(const GraphRequest& request, const CStationTable& table);

/// Whether this second gives the graph a sample.
bool IsSampleDue(GraphChoice choice, bool forced, int64_t seconds);

/// Turns each second's values into the percentages that are drawn.
class GraphSeries {
public:
    GraphSeries(GraphKind kind, size_t channels, bool withRest);

    /// Accumulated shows the totals; otherwise the growth since the previous sample.
    void SetAccumulated(bool accumulated);
    bool IsAccumulated() const { return m_accumulated; }

    /// A point of the chart over time in percent, stacked, lowest band first: one for every sample, zero while
    /// nothing moves. For the bars the shares, which add up to 1, or nothing when the picture should stay.
    std::optional<std::vector<double>> Add(const GraphValues& sample);

private:
    void Stack(const GraphValues& sample);
    bool TakeGrowth();
    std::vector<double> Percentages() const;

    const GraphKind m_kind;
    const size_t m_channels;
    const bool m_withRest;
    bool m_accumulated = true;
    bool m_first = true;
    std::optional<std::vector<double>> m_previous;
    std::vector<double> m_current;
};

}  // namespace ql
