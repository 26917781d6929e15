// The content of a station table, with its indexes. The table locks it.
#pragma once

#include <deque>
#include <unordered_map>
#include <utility>

#include "platform/FlatMap.h"
#include "store/tables/StationTable.h"

namespace ql {

/// Most stations use one category, and a flood of forged sources makes millions of them: so this starts small.
class StationTraffic {
public:
    /// Returns the category's amount before.
    double Add(size_t category, double amount, int32_t count) {
        if (!m_all && category != m_category && !Widen(category, amount, count)) return 0;
        AddToCount(m_all ? m_all->counts[category] : m_count, count);
        double& sum = m_all ? m_all->amounts[category] : m_amount;
        return std::exchange(sum, sum + amount);
    }
    Traffic Get() const;

private:
    /// Makes room for a second category; false when there is nothing to add.
    bool Widen(size_t category, double amount, int32_t count);

    double m_amount = 0;
    int32_t m_count = 0;
    uint8_t m_category = 0;
    std::unique_ptr<Traffic> m_all;
};

enum class NameState : uint8_t { Final, Queued, Unresolved };

/// Bits of Station::changeMask; the low ones stand for the categories.
namespace StationChange {
inline constexpr uint16_t kAny = 0x4000;
inline constexpr uint16_t kAdded = 0x8000;
inline constexpr uint16_t kKeptOnLoading = 0x3000;
inline constexpr uint16_t kSetOnLoading = 0x4FFF;
}  // namespace StationChange

struct Station {
    StationId id = kNoStation;  ///< kNoStation once it is deleted
    Ipv4Address ip;
    MacAddress mac;
    NameState nameState = NameState::Unresolved;
    bool knownByName = false;
    uint16_t changeMask = 0xFFFF;
    uint16_t reportedCategories = 0;
    RevisionNumber revision = 0;
    std::string name;
    StationTraffic traffic;

    bool IsDeleted() const { return id == kNoStation; }
};

/// A station's id is its bucket and a serial number. The buckets only shape ids and the file: stations are found by
/// hash, so that a changed network definition loses none.
class StationStore {
public:
    static constexpr size_t kBuckets = 256;
    static constexpr size_t kFirstNameBucket = 128;
    static constexpr uint32_t kMaxSerial = 0xFFFF;

    static size_t BucketOf(StationId id) { return static_cast<uint32_t>(id) >> 16; }
    static StationId MakeId(size_t bucket, size_t serial) { return static_cast<StationId>(bucket << 16 | serial); }

    explicit StationStore(const CMyNetwork& network) : m_network(network) {}

    Station* Find(StationId id) const;
    /// Asked for each frame, twice: it stays in the header.
    Station* Find(Ipv4Address ip, MacAddress mac) {
        FollowNetwork();
        const auto found = m_byKey.find(KeyOf(ip, mac));
        return found == m_byKey.end() ? nullptr : found->second;
    }
    /// Only among the stations that are keyed by their address.
    Station* Find(Ipv4Address ip);
    Station* FindByName(std::string_view name) const;
    bool IsKeyedByMac(Ipv4Address ip, MacAddress mac) const {
        return mac == kBroadcastMac ||
               (m_keyedFor->dynamicIpAssignment && m_keyedFor->Classify(ip) == AddressClass::Internal);
    }

    /// Gives the station the next id of its bucket. Null when there is none.
    Station* Add(Station station);
    void Remove(Station& station);
    void SetMac(Station& station, MacAddress mac);

    size_t Count() const { return m_count; }
    /// Oldest first, the deleted ones included.
    std::deque<Station>& All() { return m_stations; }

    ByteBuffer Save() const;
    /// Into an empty store, which is useless after a failure.
    bool Load(ByteView file, StationSide side);

    TrafficAmounts totals = kNoTraffic;
    Traffic sums;
    /// For the next statistics frame: every station is to be reported again, and the counters started anew.
    bool namesChanged = true;
    bool countersReset = true;
    RouterTable routers;
    /// May hold stations that are no longer queued, and one station twice.
    std::deque<StationId> lookups;

private:
    class Loader;

    uint64_t KeyOf(Ipv4Address ip, MacAddress mac) const {
        constexpr uint64_t kByMac = uint64_t{1} << 48;
        return IsKeyedByMac(ip, mac) ? kByMac | mac.Number() : ip.HostOrder();
    }
    size_t ChooseBucket(const Station& station) const;
    Station& Insert(Station station);
    void Index(Station& station);
    void Unindex(const Station& station);
    void FollowNetwork() {
        if (m_keyedFor != &m_network.Definition()) Rekey();
    }
    void Rekey();
    std::vector<const Station*> InFileOrder(size_t bucket) const;

    const CMyNetwork& m_network;
    const NetworkDefinition* m_keyedFor = &m_network.Definition();
    bool m_oldBucketRule = false;

    std::deque<Station> m_stations;
    size_t m_count = 0;
    /// By bucket and serial number less one; a bucket's size is its id counter.
    std::array<std::vector<Station*>, kBuckets> m_byId;
    FlatMap<uint64_t, Station*> m_byKey;
    std::unordered_map<std::string, Station*, KeyedHasher> m_byName;
};

}  // namespace ql
