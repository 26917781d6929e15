/*
 * Holds the stations and finds them by id, by address or MAC, and by name. Records live in one
 * deque, whose growth moves none of them, so the id table and both hash indexes can share plain
 * pointers. Add picks the bucket and the next serial, and Insert, which the file loader also
 * calls, stores and indexes the record. Remove empties the record in place and leaves its slot
 * null, so its serial is not given again.
 */
#include "store/tables/StationStore.h"

#include "core/Ascii.h"
#include "store/tables/TableFormat.h"

namespace ql {

// A first category other than 0 only relabels the empty inline counter. A second one, say 5 after
// 3, copies the inline values into a full Traffic, which Add uses from then on.
bool StationTraffic::Widen(size_t category, double amount, int32_t count) {
    if (amount == 0 && count == 0) return false;
    if (m_amount == 0 && m_count == 0) {
        m_category = static_cast<uint8_t>(category);
    } else {
        m_all = std::make_unique<Traffic>(Get());
    }
    return true;
}

Traffic StationTraffic::Get() const {
    if (m_all) return *m_all;
    Traffic traffic;
    traffic.amounts[m_category] = m_amount;
    traffic.counts[m_category] = m_count;
    return traffic;
}

Station* StationStore::Find(StationId id) const {
    const size_t bucket = BucketOf(id);
    const size_t serial = id & kMaxSerial;
    if (bucket >= kBuckets || serial == 0 || serial > m_byId[bucket].size()) return nullptr;
    return m_byId[bucket][serial - 1];
}

Station* StationStore::Find(Ipv4Address ip) {
    FollowNetwork();
    return IsKeyedByMac(ip, {}) ? nullptr : Find(ip, {});
}

Station* StationStore::FindByName(std::string_view name) const {
    const auto found = m_byName.find(ToLower(name));
    return found == m_byName.end() ? nullptr : found->second;
}

// A key of 200 falls into bucket 72 now, and into bucket 200 by the old rule.
size_t StationStore::ChooseBucket(const Station& station) const {
    if (station.knownByName) {
        return m_oldBucketRule ? kBuckets - 1 : kFirstNameBucket + CharacterSum(station.name) % kFirstNameBucket;
    }
    return KeyOf(station.ip, station.mac) % (m_oldBucketRule ? kBuckets : kFirstNameBucket);
}

Station* StationStore::Add(Station station) {
    const size_t bucket = ChooseBucket(station);
    if (m_byId[bucket].size() >= kMaxSerial) return nullptr;
    station.id = MakeId(bucket, m_byId[bucket].size() + 1);
    return &Insert(std::move(station));
}

Station& StationStore::Insert(Station station) {
    Station& stored = m_stations.emplace_back(std::move(station));
    std::vector<Station*>& bucket = m_byId[BucketOf(stored.id)];
    const size_t serial = stored.id & kMaxSerial;
    if (bucket.size() < serial) bucket.resize(serial);
    bucket[serial - 1] = &stored;
    Index(stored);
    ++m_count;
    return stored;
}

void StationStore::Remove(Station& station) {
    // Comes first, since it needs the address and MAC that are wiped below.
    Unindex(station);
    m_byId[BucketOf(station.id)][(station.id & kMaxSerial) - 1] = nullptr;
    station = {};
    --m_count;
}

void StationStore::SetMac(Station& station, MacAddress mac) {
    Unindex(station);
    station.mac = mac;
    Index(station);
}

// Of two stations with one key the older is found.
void StationStore::Index(Station& station) {
    if (station.knownByName) {
        m_byName.emplace(ToLower(station.name), &station);
    } else {
        m_byKey.emplace(KeyOf(station.ip, station.mac), &station);
    }
}

void StationStore::Unindex(const Station& station) {
    if (station.knownByName) {
        // Searched by pointer, as the station may have been renamed since it was indexed.
        std::erase_if(m_byName, [&](const auto& entry) { return entry.second == &station; });
    } else if (Find(station.ip, station.mac) == &station) {
        m_byKey.erase(KeyOf(station.ip, station.mac));
    }
}

void StationStore::Rekey() {
    // Set before the loop, because KeyOf classifies addresses by it.
    m_keyedFor = &m_network.Definition();
    m_byKey.clear();
    for (Station& station : m_stations) {
        if (!station.IsDeleted() && !station.knownByName) Index(station);
    }
}

}  // namespace ql
