// The clients or the servers seen on the wire, with their ids, names, addresses and traffic.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Ids.h"
#include "core/SavedTable.h"
#include "core/Trace.h"
#include "core/Violations.h"
#include "platform/AdaptiveMutex.h"
#include "store/Changes.h"
#include "store/MyNetwork.h"
#include "store/log/LogFormat.h"
#include "store/tables/RouterTable.h"
#include "store/tables/Traffic.h"

namespace ql {

class DumpBatch;
class NoticeSink;
class Options;
class ViolationSink;
struct Station;
class StationStore;

inline constexpr std::string_view kUnknownStationName = "???";
inline constexpr size_t kMaxStationName = 64;

struct StationSample {
    std::string_view name{};  ///< usually empty; with a zero address it makes a station known by name only
    Ipv4Address ip{};
    MacAddress mac{};
    SessionType category{};
    double amount = 0;
    int32_t count = 0;
    bool mayBeForged = false;  ///< nothing but single frames speaks for the address
};

/// Otherwise the sample adds no amount, and to no category.
constexpr bool CountsAsTraffic(const StationSample& sample) {
    return IsTrafficCategory(sample.category) && sample.amount >= kLeastTraffic;
}

struct StationInfo {
    StationId id = kNoStation;
    std::string name;
    Ipv4Address ip{};
    MacAddress mac{};
    bool resolved = false;    ///< the name is final
    bool shownByMac = false;  ///< an inside station under dynamic addresses, and the user wants MACs shown
};

struct StationRow {
    StationInfo station;
    Traffic traffic;
};

/// A station that waits for the resolver.
struct StationLookup {
    StationId id = kNoStation;
    Ipv4Address ip{};  ///< zero: the address of `name` is wanted
    std::string name;
};

/// Whether AddStation learns routers from the sample and tests it for spoofing.
enum class StationCheck { None, RoutersAndSpoofing };

/// False for broadcast and zero addresses.
bool IsValidStation(MacAddress mac, Ipv4Address ip);

/// Locks itself, and posts NewStation notices.
/// Under dynamic address assignment inside stations are told apart by MAC, all others by IP address.
class CStationTable final : public SavedTable {
public:
    /// Ids are never reused, so a flood of forged addresses would fill the table for good. With this many stations it
    /// takes only one such address a second; real stations keep sending, and soon get in.
    static constexpr size_t kCrowd = 100'000;

    CStationTable(StationSide side, const CMyNetwork& network, const Options& options, NoticeSink& notices);
    ~CStationTable() override;

    /// Before any traffic is added. It is called outside the table's lock.
    void ReportSpoofingTo(ViolationSink& violations) { m_violations = &violations; }
    StationSide Side() const { return m_side; }

    /// Finds or makes the station and counts the sample. -1 when it is not monitored, is turned away from a crowd,
    /// or no id is left.
    /// Nearly all samples, the analyzer's among them, need no change: they are read where the caller wrote them, since
    /// a copy that is read back at once in wider words waits for the caller's narrower writes to land.
    StationId AddStation(const StationSample& sample, StationCheck check = StationCheck::None) {
        return sample.name.empty() && CountsAsTraffic(sample) ? AddNormal(sample, check) : AddNormalised(sample, check);
    }
    /// True for the station's first traffic of the category.
    bool AddTraffic(StationId id, const StationSample& sample);
    bool DeleteStation(StationId id);

    /// Looking up. An id is -1, and a name "???", where there is no such station.
    StationId FindStation(Ipv4Address ip, MacAddress mac) const;
    std::optional<StationInfo> GetStation(StationId id) const;
    std::string GetNameById(StationId id) const;
    LoggedStationName GetLogName(StationId id) const;
    /// The first station with that address; by MAC only inside stations count.
    std::optional<StationInfo> GetDNSName(Ipv4Address ip) const;
    std::optional<StationInfo> GetDNSName(MacAddress mac) const;
    /// The addresses of at most 1000 stations whose final name lies in the domain.
    std::vector<Ipv4Address> FindByDomain(std::string_view domain) const;
    /// Whether the station exists and the network definition includes it on this table's side.
    bool IsStationIncluded(StationId id) const;

    /// Naming. An empty name brings back the dotted address and a new lookup.
    bool SetName(StationId id, std::string_view name);
    /// False when the station keeps a name that was final.
    bool SetNameIfUnresolved(StationId id, std::string_view name);
    /// Offers a sniffed name to the station that is keyed by this address, and returns its id.
    StationId FindByIP(Ipv4Address ip, std::string_view name);
    bool SetMac(StationId id, MacAddress mac);

    /// The resolver's side. `wake` is called under the table's lock whenever a station joins the queue.
    void SetLookupListener(std::function<void()> wake);
    std::optional<StationLookup> TakeLookup();
    /// False when the station is gone or got a final name meanwhile, which it keeps.
    bool FinishLookup(StationId id, std::string_view hostName);
    bool FinishLookup(StationId id, Ipv4Address address);
    /// To the end of the queue, without waking anybody.
    void RequeueLookup(StationId id);

    /// Routers.
    bool CheckRouter(MacAddress mac, Ipv4Address ip, bool learn = false);
    std::vector<RouterEntry> GetRouters() const;
    bool SetRouterFlag(MacAddress mac, bool removed);
    /// False when the router table is full.
    bool AddRouter(MacAddress mac, Ipv4Address ip, bool removed);
    void ClearRouters();

    /// Statistics.
    size_t Count() const;
    TrafficAmounts GetTotals() const;  ///< of every sample, monitored or not
    Traffic GetStationSums() const;    ///< of the monitored stations
    std::optional<StationRow> GetRow(StationId id) const;
    RevisionNumber Revision() const;
    Changes<StationRow> ChangesSince(RevisionNumber seen) const;
    void ResetCounters();

    /// Appends this table's part of a statistics frame: its new or renamed stations and a running total of each
    /// station's traffic by protocol. Small stations of a large table are summed into the row of id -1.
    void WriteFrame(DumpBatch& batch, uint32_t now, bool otherProtocols);
    /// The frame did not reach the file: the next one reports every station again.
    void RepeatStationsInNextFrame();

    std::string_view FileName() const override;
    ByteBuffer Save() const override;
    bool Load(ByteView file) override;
    void Clear() override;
    /// Takes what the last `Load` that failed read before the damage.
    void Salvage() override;
    KeptRows Kept() const override;

private:
    StationId AddNormalised(const StationSample& given, StationCheck check);
    StationId AddNormal(const StationSample& sample, StationCheck check);
    Station* FindOrCreate(const StationSample& sample);
    bool Admits(const StationSample& sample);
    Station* Create(const StationSample& sample, bool knownByName);
    void AddToTotals(const StationSample& sample);
    bool Count(Station& station, const StationSample& sample);
    void AnnounceTraffic(Station& station, SessionType category);
    void CheckSpoofing(const Station& station, const StationSample& sample, std::unique_lock<AdaptiveMutex> lock);
    void ReportSpoofing(ViolationKind kind, StationId id, const StationSample& sample);
    void GiveFinalName(Station& station, std::string_view name);
    void QueueLookup(Station& station, bool urgent);
    StationInfo Describe(const Station& station) const;
    bool IsShownByMac(Ipv4Address ip) const;
    std::optional<StationInfo> FindFirst(const std::function<bool(const Station&)>& matches) const;
    void Replace(std::unique_ptr<StationStore> store);

    const StationSide m_side;
    const CMyNetwork& m_network;
    const Options& m_options;
    NoticeSink& m_notices;
    ViolationSink* m_violations = nullptr;

    // The analyzer takes it twice for each frame, the parsers and the executer for each session.
    mutable AdaptiveMutex m_mutex;
    std::unique_ptr<StationStore> m_store;
    std::unique_ptr<StationStore> m_salvaged;  ///< of the last `Load` that failed
    RevisionCounter m_revision;
    std::function<void()> m_wakeResolver;
    TraceThrottle m_admissions{1s};
    TraceThrottle m_crowdLines{1h};
};

}  // namespace ql
