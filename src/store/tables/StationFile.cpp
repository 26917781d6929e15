// Clients.dat and Servers.dat: totals and routers, one block of records, then the chains that order each bucket.
#include "core/RecordChain.h"
#include "core/Trace.h"
#include "store/tables/StationStore.h"
#include "store/tables/TableFormat.h"

namespace ql {
namespace {

constexpr std::string_view kMagic = "QZDNSTable";
constexpr uint32_t kVersion = 5;
constexpr uint32_t kOldestVersion = 3;  // it has one category less

// One byte more than the longest name; ReadStation cuts the text to kMaxStationName again.
constexpr size_t kNameField = kMaxStationName + 1;
// The links of the lookup queue point at a record's address field.
constexpr int32_t kLinkTarget = sizeof(StationId) + kNameField;
constexpr int32_t kNoLink = -1;

// 92 bytes do not depend on the categories, and each category adds eight: nine categories make 164
// bytes, ten make 172.
constexpr int32_t RecordSize(size_t categories) {
    return static_cast<int32_t>(92 + 8 * categories);
}
static_assert(RecordSize(kTrafficCategories) == 172);

// Written and read as raw bytes, so the order and size of the two fields belong to the file
// format.
struct QueueLinks {
    int32_t previous = kNoLink;
    int32_t next = kNoLink;
};

void WriteTraffic(ByteWriter& out, const Traffic& traffic) {
    WriteAmounts(out, traffic.amounts);
    out.Write(traffic.counts);
}

// All amounts come before all counts, as WriteTraffic puts them. A file with fewer categories
// leaves the last ones as a new Traffic has them.
Traffic ReadTraffic(ByteReader& in, size_t categories) {
    Traffic traffic{.amounts = ReadAmounts(in, categories)};
    for (size_t category = 0; category < categories; ++category) traffic.counts[category] = in.I32LE();
    return traffic;
}

// The order of the fields is the file's layout: ReadStation must read them alike, and together
// they must fill RecordSize. The last byte tells only whether the name is final; that a station
// was queued is seen from the links.
void WriteRecord(ByteWriter& out, const Station& station, QueueLinks links) {
    out.I32LE(station.id);
    out.PaddedText(station.name, kNameField);
    out.Write(station.ip);
    out.Write(station.mac);
    WriteTraffic(out, station.traffic.Get());
    out.U16LE(station.changeMask);
    out.U16LE(station.reportedCategories);
    out.Write(links);
    out.U8(station.nameState == NameState::Final);
}

}  // namespace

// Inside stations first, then by descending key; stations known by name stay in the order of their arrival.
std::vector<const Station*> StationStore::InFileOrder(size_t bucket) const {
    std::vector<std::pair<std::pair<bool, uint64_t>, const Station*>> ranked;
    for (const Station* station : m_byId[bucket]) {
        if (!station) continue;
        const std::pair rank(m_keyedFor->Classify(station->ip) == AddressClass::Internal,
                             KeyOf(station->ip, station->mac));
        // Stations known by name all get the same lowest rank, so the stable sort keeps them in
        // the order of their serial numbers.
        ranked.emplace_back(station->knownByName ? decltype(rank){} : rank, station);
    }
    std::ranges::stable_sort(ranked, [](const auto& a, const auto& b) { return a.first > b.first; });

    std::vector<const Station*> stations;
    for (const auto& [rank, station] : ranked) stations.push_back(station);
    return stations;
}

// Works in passes, as each needs the one before: first every live station gets its offset in the
// block, then the lookup queue is turned into links between offsets, then the records are written,
// and last the chains that list each bucket's offsets.
ByteBuffer StationStore::Save() const {
    constexpr int32_t kRecordSize = RecordSize(kTrafficCategories);
    std::array<std::vector<int32_t>, kBuckets> offsets;
    for (size_t bucket = 0; bucket < kBuckets; ++bucket) offsets[bucket].resize(m_byId[bucket].size());
    // Serial numbers start at 1 and slots at 0. Only ids of live stations may be asked for; the
    // slot of a deleted one still holds 0, which is the first record's offset.
    const auto offsetOf = [&](StationId id) -> int32_t& { return offsets[BucketOf(id)][(id & kMaxSerial) - 1]; };
    int32_t blockSize = 0;
    for (const Station& station : m_stations) {
        // Gives the station the current end of the block and moves the end on: with records of 172
        // bytes the offsets run 0, 172, 344.
        if (!station.IsDeleted()) offsetOf(station.id) = std::exchange(blockSize, blockSize + kRecordSize);
    }

    std::vector<std::optional<QueueLinks>> links(m_count);
    int32_t first = kNoLink;
    int32_t last = kNoLink;
    for (const StationId id : lookups) {
        const Station* station = Find(id);
        // The queue may hold stale ids and repeats. A record has room for one pair of links, so a
        // second entry would bend the list into a loop.
        if (!station || station->nameState != NameState::Queued || links[offsetOf(id) / kRecordSize]) continue;
        // Links point into a record, but dividing them by the record size still gives its index:
        // the third record's link lies past 344 and before 516, which gives 2.
        links[offsetOf(id) / kRecordSize] = QueueLinks{.previous = last};
        (last == kNoLink ? first : links[last / kRecordSize]->next) = offsetOf(id) + kLinkTarget;
        last = offsetOf(id) + kLinkTarget;
    }

    ByteBuffer file;
    file.reserve(blockSize + blockSize / 8);
    ByteWriter out(file);
    WriteHeading(out, kMagic, kVersion);
    WriteAmounts(out, totals);
    out.Write(routers);
    WriteTraffic(out, sums);
    // The block is written without spare room, so its used length and its whole length are the
    // same number.
    for (const int32_t field : {first, last, blockSize, blockSize}) out.I32LE(field);
    // The links are in block order and have no place for deleted stations, so the iterator moves
    // on only when a record is written.
    for (auto link = links.begin(); const Station& station : m_stations) {
        if (!station.IsDeleted()) WriteRecord(out, station, link++->value_or(QueueLinks{}));
    }

    for (size_t bucket = 0; bucket < kBuckets; ++bucket) {
        if (m_byId[bucket].empty()) continue;
        ChainIndex chain;
        for (const Station* station : InFileOrder(bucket)) chain.Append(offsetOf(station->id));
        out.U32LE(static_cast<uint32_t>(bucket));
        // The counter includes the serials of deleted stations, so that no id is given again after
        // loading. Bucket 3 with five serials is stored as 0x30005.
        out.I32LE(MakeId(bucket, m_byId[bucket].size()));
        chain.Save(out);
    }
    return file;
}

// Reads one file into a store. The chains come before the records, since a record that no chain
// claims counts as deleted, and the queue comes last, since it needs the stations. The block is
// kept as a view, so the file's bytes must outlive the loader.
class StationStore::Loader {
public:
    Loader(StationStore& store, ByteView file) : m_store(store), m_in(file) {}

    bool Load(StationSide side) {
        const uint32_t version = ReadHeading(m_in, kMagic);
        if (version < kOldestVersion) return false;
        m_categories = version == kOldestVersion ? kTrafficCategories - 1 : kTrafficCategories;

        m_store.totals = ReadAmounts(m_in, m_categories);
        m_store.routers = m_in.Read<RouterTable>();
        ReadTraffic(m_in, m_categories);  // the sums are made anew from the records
        const int32_t first = m_in.I32LE();
        const int32_t last = m_in.I32LE();
        const uint32_t used = m_in.U32LE();
        const uint32_t blockSize = m_in.U32LE();
        m_block = m_in.Bytes(blockSize);
        // Without the whole block no record can be placed, so nothing is salvaged here.
        if (m_in.Overrun() || used > blockSize) return false;

        // From a damaged file, the stations of the chains before the damage are taken.
        m_records.resize(used / RecordSize(m_categories));
        bool whole = true;
        while (whole && !m_in.AtEnd()) whole = ReadChain();
        // ReadRecords stands on the left so that it runs even after a damaged chain.
        whole = ReadRecords() && whole;
        if (!ReadQueue(first, last)) {
            TraceWrite("Station table(%d) corrupted: first %d,last %d, length %d\r\n", side, first, last, blockSize);
            QueueUnresolved();
            whole = false;
        }
        // Ids in older files were formed by the old rule, and new stations of this store go on
        // with it. An empty block leaves nothing to match.
        m_store.m_oldBucketRule = version < kVersion && used > 0;
        return whole;
    }

private:
    struct Record {
        std::optional<size_t> bucket;  ///< none: a deleted record, which no chain holds
        Station* station = nullptr;
        int32_t nextQueued = kNoLink;
        bool queued = false;
    };

    Record* RecordAt(int64_t offset) {
        const int32_t size = RecordSize(m_categories);
        // Only the exact start of a record counts: with 172 bytes, offset 344 is the third record
        // and 345 is none.
        if (offset < 0 || offset % size != 0 || offset / size >= std::ssize(m_records)) return nullptr;
        return &m_records[offset / size];
    }

    // A damaged chain claims no station, but its counter is taken where it can be read: the ids stay taken.
    bool ReadChain() {
        const size_t bucket = m_in.U32LE();
        const StationId counter = m_in.I32LE();
        if (m_in.Overrun() || bucket >= kBuckets || (counter != 0 && BucketOf(counter) != bucket)) return false;
        std::vector<Station*>& ids = m_store.m_byId[bucket];
        // Grows the bucket to its counter before the chain is read, so Add gives no serial that
        // was in use, even if the chain then fails.
        if (counter != 0) ids.resize(std::max<size_t>(ids.size(), counter & kMaxSerial));
        ChainIndex chain;
        if (!chain.Load(m_in)) return false;
        if (counter == 0) return true;

        std::vector<Record*> claimed;
        for (int32_t entry = chain.First(); entry != ChainIndex::kNone;) {
            Record* record = RecordAt(chain.GetNext(entry));
            // A record that already has a bucket is in another chain, or this chain runs in a
            // circle.
            if (!record || record->bucket) {
                for (Record* taken : claimed) taken->bucket.reset();
                return false;
            }
            record->bucket = bucket;
            claimed.push_back(record);
        }
        return true;
    }

    // False when a record does not fit its chain; it is left out.
    bool ReadRecords() {
        bool whole = true;
        ByteReader block(m_block);
        for (Record& record : m_records) {
            ByteReader in(block.Bytes(RecordSize(m_categories)));
            // Unclaimed records are read too, because the lookup queue may pass through them and
            // needs their link.
            Station station = ReadStation(in, record);
            if (!record.bucket) continue;
            // The id must name the chain's bucket, have a serial number and not be taken by an
            // earlier record.
            if (BucketOf(station.id) != *record.bucket || (station.id & kMaxSerial) == 0 || m_store.Find(station.id)) {
                whole = false;
                continue;
            }
            record.station = &m_store.Insert(std::move(station));
            AddToSums(record.station->traffic.Get());
        }
        return whole;
    }

    void AddToSums(const Traffic& traffic) {
        for (size_t category = 0; category < m_categories; ++category) {
            if (traffic.amounts[category] < kLeastTraffic) continue;
            m_store.sums.amounts[category] += traffic.amounts[category];
            AddToCount(m_store.sums.counts[category], traffic.counts[category]);
        }
    }

    Station ReadStation(ByteReader& in, Record& record) {
        Station station;
        station.id = in.I32LE();
        station.name = in.PaddedText(kNameField).substr(0, kMaxStationName);
        station.ip = in.Read<Ipv4Address>();
        station.mac = in.Read<MacAddress>();
        // Old files have addresses in the upper buckets too, but only a station that was on the wire has a MAC.
        station.knownByName = BucketOf(station.id) >= kFirstNameBucket && station.mac.IsZero();

        const Traffic traffic = ReadTraffic(in, m_categories);
        for (size_t category = 0; category < m_categories && record.bucket; ++category) {
            station.traffic.Add(category, traffic.amounts[category], traffic.counts[category]);
        }
        // Keeps two saved bits and sets all others but kAdded: a saved 0xFFFF becomes 0x7FFF. The
        // categories thus count as changed in the next frame.
        station.changeMask = (in.U16LE() & StationChange::kKeptOnLoading) | StationChange::kSetOnLoading;
        station.reportedCategories = in.U16LE();
        record.nextQueued = in.Read<QueueLinks>().next;
        station.nameState = in.U8() ? NameState::Final : NameState::Unresolved;
        return station;
    }

    // Where the queue is damaged, every station whose name is not final is looked up anew.
    void QueueUnresolved() {
        m_store.lookups.clear();
        for (Station& station : m_store.All()) {
            if (station.IsDeleted() || station.nameState == NameState::Final) continue;
            station.nameState = NameState::Queued;
            m_store.lookups.push_back(station.id);
        }
    }

    // Follows the links from the first to the last and queues each station whose name is not
    // final. It fails when a link hits no record, when a record comes up twice, or when the end is
    // not the stored last one.
    bool ReadQueue(int32_t first, int32_t last) {
        int32_t reached = kNoLink;
        for (int32_t link = first; link != kNoLink;) {
            // Subtracted in 64 bits, so that a damaged link near the lowest 32-bit value cannot
            // overflow.
            Record* record = RecordAt(int64_t{link} - kLinkTarget);
            if (!record || std::exchange(record->queued, true)) return false;
            if (record->station && record->station->nameState != NameState::Final) {
                record->station->nameState = NameState::Queued;
                m_store.lookups.push_back(record->station->id);
            }
            reached = std::exchange(link, record->nextQueued);
        }
        return reached == last;
    }

    StationStore& m_store;
    ByteReader m_in;
    size_t m_categories = 0;
    ByteView m_block;
    std::vector<Record> m_records;
};

bool StationStore::Load(ByteView file, StationSide side) {
    return Loader(*this, file).Load(side);
}

}  // namespace ql
