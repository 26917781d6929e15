/*
 * Counts the traffic of client or server stations behind one mutex and hands out their names, rows
 * and frames of changes. AddNormalised and AddNormal add a sample to the totals, find or create
 * its station, count it and, for clients, compare it with the known routers. A station without a
 * final name enters the lookup queue; TakeLookup hands it out, and FinishLookup or RequeueLookup
 * brings back the outcome. Counting and renaming move the revision on, by which ChangesSince picks
 * its rows. Load fills a second store, which Replace swaps in whole.
 */
#include "store/tables/StationTable.h"

#include "core/Ascii.h"
#include "core/Notices.h"
#include "core/Options.h"
#include "core/Trace.h"
#include "store/ViolationSink.h"
#include "store/statistics/DumpFormat.h"
#include "store/tables/StationStore.h"

namespace ql {
namespace {

constexpr Ipv4Address kBroadcastAddress{255, 255, 255, 255};
constexpr size_t kMaxDomainStations = 1000;

// Cuts at the length limit and at the first zero byte, so a name that begins with one becomes
// empty. The result is a view into the caller's text.
std::string_view CutName(std::string_view name) {
    name = name.substr(0, kMaxStationName);
    return name.substr(0, name.find('\0'));
}

bool IsPublicClassA(Ipv4Address ip) {
    return ip.bytes[0] < 128 && !IsPrivateAddress(ip);
}

// A sample that is no traffic keeps its address and name, so it can still create or name a
// station, but it adds no amount. Its category becomes zero, which is a valid index into the
// totals.
StationSample Normalised(StationSample sample) {
    if (!sample.name.empty()) sample.name = CutName(sample.name);
    if (!CountsAsTraffic(sample)) {
        sample.category = {};
        sample.amount = 0;
    }
    return sample;
}

// Relies on the order of SessionType: what stands after Telnet is never announced.
bool IsAnnounced(SessionType category) {
    return category <= SessionType::Telnet;
}

}  // namespace

bool IsValidStation(MacAddress mac, Ipv4Address ip) {
    return !mac.IsZero() && mac != kBroadcastMac && !ip.IsZero() && ip != kBroadcastAddress;
}

CStationTable::CStationTable(StationSide side, const CMyNetwork& network, const Options& options, NoticeSink& notices)
    : m_side(side),
      m_network(network),
      m_options(options),
      m_notices(notices),
      m_store(std::make_unique<StationStore>(network)) {}

CStationTable::~CStationTable() = default;

// The three below are on the analyzer's path, twice for each frame.
inline Station* CStationTable::FindOrCreate(const StationSample& sample) {
    // Without an address a station can only be found by name. The broadcast MAC is excepted: the
    // store keys it by MAC alone, so one station collects the broadcasts, whatever address they
    // carry.
    if (sample.ip.IsZero() && sample.mac != kBroadcastMac) {
        if (sample.name.empty()) return nullptr;
        Station* station = m_store->FindByName(sample.name);
        return station ? station : Create(sample, true);
    }
    Station* station = m_store->Find(sample.ip, sample.mac);
    if (!station) return Create(sample, false);
    // A name that comes with the traffic settles a station that still waits for its lookup.
    if (!sample.name.empty() && station->nameState != NameState::Final) GiveFinalName(*station, sample.name);
    return station;
}

inline void CStationTable::AddToTotals(const StationSample& sample) {
    AddToTotal(m_store->totals[static_cast<size_t>(sample.category)], sample.amount);
    m_revision.Next();
}

inline bool CStationTable::Count(Station& station, const StationSample& sample) {
    const auto category = static_cast<size_t>(sample.category);
    m_store->sums.amounts[category] += sample.amount;
    AddToCount(m_store->sums.counts[category], sample.count);
    // Category 3 sets bit 0x0008, from which WriteFrame sees that this value has changed since the
    // last frame.
    station.changeMask |= StationChange::kAny | 1 << category;
    station.revision = m_revision.Next();
    // Add returns the amount before this sample, so the answer is true while the category had less
    // than kLeastTraffic and something is now added.
    return station.traffic.Add(category, sample.amount, sample.count) < kLeastTraffic && sample.amount > 0;
}

StationId CStationTable::AddNormalised(const StationSample& given, StationCheck check) {
    return AddNormal(Normalised(given), check);
}

// The totals take in each sample, even one whose address does not belong on this side. The
// station's own counters and the store's sums follow only when a station is found or made, so the
// totals can be larger than the sums.
StationId CStationTable::AddNormal(const StationSample& sample, StationCheck check) {
    const NetworkDefinition& network = m_network.Definition();
    const bool hasAddress = !sample.ip.IsZero();
    const AddressClass addressClass = hasAddress ? network.Classify(sample.ip) : AddressClass::Undefined;
    // With dynamic assignment an address does not stay with one MAC, so no router is learnt and no
    // spoofing checked.
    const bool checked = check != StationCheck::None && !network.dynamicIpAssignment && sample.mac != kBroadcastMac;

    std::unique_lock lock(m_mutex);
    AddToTotals(sample);
    // A frame from an external address was passed on by a router, so its MAC is a router's. This
    // stands before the filter below; otherwise an address that is left out on this side would
    // teach nothing.
    if (checked && addressClass == AddressClass::External) m_store->routers.Learn(sample.mac);
    if (hasAddress && !network.IsIncluded(addressClass, m_side)) return kNoStation;

    Station* station = FindOrCreate(sample);
    if (!station) return kNoStation;
    // Count stands first because it does the counting. The conditions after it only decide on the
    // notice.
    if (Count(*station, sample) && sample.amount > 1 && !station->knownByName) {
        AnnounceTraffic(*station, sample.category);
    }
    // Taken while the lock is held: CheckSpoofing releases it, and another thread may then delete
    // the station.
    const StationId id = station->id;
    if (checked && addressClass == AddressClass::Internal && m_side == StationSide::Client) {
        CheckSpoofing(*station, sample, std::move(lock));
    }
    return id;
}

bool CStationTable::Admits(const StationSample& sample) {
    // The limiter is asked last, so that only samples that may be forged, and only in a crowded
    // table, use up its allowance.
    if (!sample.mayBeForged || m_store->Count() < kCrowd || m_admissions.Allow()) return true;
    if (m_crowdLines.Allow()) {
        TraceWrite("%s holds %u stations: new ones are added slowly, as their addresses may be forged.\r\n", FileName(),
                   m_store->Count());
    }
    return false;
}

// The caller must have looked for the station before, since nothing here checks for a second one
// with the same key. Null when the sample is not admitted or the bucket has no ids left.
Station* CStationTable::Create(const StationSample& sample, bool knownByName) {
    if (!Admits(sample)) return nullptr;
    Station fresh;
    fresh.ip = sample.mac == kBroadcastMac ? kBroadcastAddress : sample.ip;
    // A MAC of zero is how the file loader recognises a station known by name.
    fresh.mac = knownByName ? MacAddress{} : sample.mac;
    fresh.knownByName = knownByName;
    fresh.nameState = knownByName ? NameState::Unresolved : NameState::Final;
    if (sample.mac == kBroadcastMac) {
        fresh.name = "BROADCAST";
    } else if (!sample.name.empty()) {
        fresh.name = sample.name;
    } else if (IsShownByMac(sample.ip)) {
        fresh.name = sample.mac.ToString();
    } else {
        // The address serves as the name until a lookup brings a better one.
        fresh.name = sample.ip.ToString();
        fresh.nameState = NameState::Unresolved;
    }

    Station* station = m_store->Add(std::move(fresh));
    if (station && station->nameState != NameState::Final) {
        // Stations with announced traffic go to the front of the queue, the others wait behind.
        QueueLookup(*station, IsAnnounced(sample.category) && sample.amount > 0);
    }
    return station;
}

// Posts one notice for each station and category. The marks are saved with the station and outlast
// ResetCounters, so a restart of the counters repeats no notice. AddNormal calls this with the
// table locked, so the notice is posted under the lock.
void CStationTable::AnnounceTraffic(Station& station, SessionType category) {
    const auto bit = static_cast<uint16_t>(1 << static_cast<int>(category));
    if (!IsAnnounced(category) || (station.reportedCategories & bit)) return;
    // Must be read before the bit is set, or no category would ever be the first.
    const bool isFirstProtocol = station.reportedCategories == 0;
    station.reportedCategories |= bit;
    m_notices.Post(notice::NewStation{.isServer = m_side == StationSide::Server,
                                      .station = station.id,
                                      .protocol = category,
                                      .time = Clock::Now(),
                                      .mac = station.mac,
                                      .isFirstProtocol = isFirstProtocol});
}

// Reaches both verdicts under the lock, then releases it and reports, so the violation sink never
// runs while the table is locked. The station must not be used after the unlocking; only its id is
// carried over.
void CStationTable::CheckSpoofing(const Station& station, const StationSample& sample,
                                  std::unique_lock<AdaptiveMutex> lock) {
    const StationId id = station.id;
    const bool otherMac = station.mac != sample.mac && !IsPrivateAddress(sample.ip);
    // The first internal public address seen from a router's MAC is stored as the router's own. If
    // that was A, a later frame from the same MAC with address B answers true, and one with A
    // again answers false.
    const bool throughRouter = m_store->routers.Check(sample.mac, sample.ip, true);
    lock.unlock();
    if (otherMac) ReportSpoofing(ViolationKind::MacSpoofing, id, sample);
    if (throughRouter) ReportSpoofing(ViolationKind::IpSpoofing, id, sample);
}

void CStationTable::ReportSpoofing(ViolationKind kind, StationId id, const StationSample& sample) {
    if (!m_violations || !m_options.IsDetectionOn(kind)) return;
    SecViolRecord record;
    record.kind = kind;
    record.sourceIp = sample.ip;
    record.sourceStation = id;
    record.mac = sample.mac;
    record.lastTime = static_cast<uint32_t>(Clock::Now());
    m_violations->OnNewViolation(record);
}

// Counts for a station that is already known, without creating it, checking its MAC or posting a
// notice. False may mean an unknown id, a category that is not counted, or simply that the
// category had traffic before.
bool CStationTable::AddTraffic(StationId id, const StationSample& given) {
    const std::lock_guard lock(m_mutex);
    Station* station = m_store->Find(id);
    // The category is used as an index further on, so an unsuitable one is turned away before
    // anything is counted.
    if (!station || !IsTrafficCategory(given.category)) return false;
    const StationSample sample = Normalised(given);
    AddToTotals(sample);
    return Count(*station, sample);
}

bool CStationTable::DeleteStation(StationId id) {
    const std::lock_guard lock(m_mutex);
    Station* station = m_store->Find(id);
    if (!station) return false;
    m_store->Remove(*station);
    // ChangesSince lists only stations that still exist, so no row could tell of a deletion; the
    // revision starts anew instead. Totals and sums keep the station's traffic.
    m_revision.Restart();
    return true;
}

StationId CStationTable::FindStation(Ipv4Address ip, MacAddress mac) const {
    const std::lock_guard lock(m_mutex);
    // Even a search can rebuild the store's index when the network definition has changed, so
    // readers need the exclusive lock as well.
    const Station* station = m_store->Find(ip, mac);
    return station ? station->id : kNoStation;
}

std::optional<StationInfo> CStationTable::GetStation(StationId id) const {
    const std::lock_guard lock(m_mutex);
    const Station* station = m_store->Find(id);
    return station ? std::optional(Describe(*station)) : std::nullopt;
}

StationInfo CStationTable::Describe(const Station& station) const {
    const bool resolved = station.nameState == NameState::Final;
    return {station.id, station.name, station.ip, station.mac, resolved, IsShownByMac(station.ip)};
}

bool CStationTable::IsShownByMac(Ipv4Address ip) const {
    const NetworkDefinition& network = m_network.Definition();
    return network.dynamicIpAssignment && m_options.showMacForDynamicIp &&
           network.Classify(ip) == AddressClass::Internal;
}

std::string CStationTable::GetNameById(StationId id) const {
    const std::lock_guard lock(m_mutex);
    const Station* station = m_store->Find(id);
    return station ? station->name : std::string(kUnknownStationName);
}

LoggedStationName CStationTable::GetLogName(StationId id) const {
    LoggedStationName logged;
    const std::lock_guard lock(m_mutex);
    // Every log asks this twice: the name goes straight into the field, without a description made and copied.
    const Station* station = m_store->Find(id);
    const std::string_view name = station ? std::string_view(station->name) : kUnknownStationName;
    // Copies at most one byte less than the field holds, so a long name cannot reach its last
    // byte.
    name.copy(logged.name.data(), logged.name.size() - 1);
    if (station) {
        logged.resolved = station->nameState == NameState::Final;
        logged.shownByMac = IsShownByMac(station->ip);
    }
    return logged;
}

// Walks all stations, oldest first, so its cost grows with the table. The predicate runs under the
// lock and must not call the table's public methods.
std::optional<StationInfo> CStationTable::FindFirst(const std::function<bool(const Station&)>& matches) const {
    const std::lock_guard lock(m_mutex);
    for (const Station& station : m_store->All()) {
        if (!station.IsDeleted() && matches(station)) return Describe(station);
    }
    return std::nullopt;
}

std::optional<StationInfo> CStationTable::GetDNSName(Ipv4Address ip) const {
    return FindFirst([&](const Station& station) { return station.ip == ip; });
}

std::optional<StationInfo> CStationTable::GetDNSName(MacAddress mac) const {
    // Stations known by name have a MAC of zero, so a search for it would match one of those.
    if (mac.IsZero()) {
        TraceWrite("GetDNSName by MAC: zero mac address \r\n");
        return std::nullopt;
    }
    // Stations outside carry the MAC of the router that passed their frames on, so only internal
    // ones may answer for a MAC.
    return FindFirst(
        [&](const Station& station) { return station.mac == mac && CountsAsInternal(m_network.Classify(station.ip)); });
}

std::vector<Ipv4Address> CStationTable::FindByDomain(std::string_view domain) const {
    const std::lock_guard lock(m_mutex);
    std::vector<Ipv4Address> addresses;
    for (const Station& station : m_store->All()) {
        // A deleted station is skipped by the first condition, since the emptied record is back to
        // Unresolved.
        if (station.nameState != NameState::Final || station.ip.IsZero() || !IsInDomain(station.name, domain)) continue;
        addresses.push_back(station.ip);
        if (addresses.size() == kMaxDomainStations) break;
    }
    return addresses;
}

bool CStationTable::IsStationIncluded(StationId id) const {
    const std::lock_guard lock(m_mutex);
    const Station* station = m_store->Find(id);
    return station && m_network.IsIncluded(station->ip, m_side);
}

// An empty name takes the given one back: the station shows its address again, and if its name was
// final, a new lookup goes to the front of the queue. One that was not final is left in its
// present state.
bool CStationTable::SetName(StationId id, std::string_view name) {
    const std::lock_guard lock(m_mutex);
    Station* station = m_store->Find(id);
    if (!station) return false;
    const bool wasFinal = station->nameState == NameState::Final;
    if (!CutName(name).empty()) {
        GiveFinalName(*station, name);
    } else {
        station->name = station->ip.ToString();
        station->revision = m_revision.Next();
        m_store->namesChanged = true;
        if (wasFinal) QueueLookup(*station, true);
    }
    return true;
}

bool CStationTable::SetNameIfUnresolved(StationId id, std::string_view name) {
    const std::lock_guard lock(m_mutex);
    Station* station = m_store->Find(id);
    // A final name wins, so this cannot overwrite what a user or a lookup has set before.
    if (!station || station->nameState == NameState::Final || CutName(name).empty()) return false;
    GiveFinalName(*station, name);
    return true;
}

StationId CStationTable::FindByIP(Ipv4Address ip, std::string_view name) {
    const std::lock_guard lock(m_mutex);
    // Finds nothing for an address that is keyed by MAC, as internal ones are under dynamic
    // assignment.
    Station* station = m_store->Find(ip);
    if (!station) return kNoStation;
    if (station->nameState != NameState::Final && !CutName(name).empty()) GiveFinalName(*station, name);
    return station->id;
}

// A queue entry for the station may remain; TakeLookup drops it because the state is no longer
// Queued. With namesChanged set, the next frame writes every station's record again, not just this
// one. The store's name index keeps the name under which the station was first entered.
void CStationTable::GiveFinalName(Station& station, std::string_view name) {
    station.name = std::string(CutName(name));
    station.nameState = NameState::Final;
    station.revision = m_revision.Next();
    m_store->namesChanged = true;
}

bool CStationTable::SetMac(StationId id, MacAddress mac) {
    const std::lock_guard lock(m_mutex);
    Station* station = m_store->Find(id);
    // A station known by name must keep its zero MAC, by which it is recognised on loading.
    if (!station || station->knownByName) return false;
    m_store->SetMac(*station, mac);
    station->revision = m_revision.Next();
    return true;
}

// QueueLookup and Replace call the listener with the mutex held, so it should only signal: if it
// waited for a thread that needs this table, neither would go on.
void CStationTable::SetLookupListener(std::function<void()> wake) {
    const std::lock_guard lock(m_mutex);
    m_wakeResolver = std::move(wake);
}

void CStationTable::QueueLookup(Station& station, bool urgent) {
    if (m_options.doNotResolveClassA && IsPublicClassA(station.ip)) {
        // The name stays as it is and counts as final, so this address is not asked about.
        station.nameState = NameState::Final;
        return;
    }
    station.nameState = NameState::Queued;
    m_store->lookups.insert(urgent ? m_store->lookups.begin() : m_store->lookups.end(), station.id);
    if (m_wakeResolver) m_wakeResolver();
}

// Drops entries whose station is gone or no longer queued. A station handed out becomes
// Unresolved, so if its id stands in the queue twice, the second entry is dropped too. The result
// is a copy, and the lookup itself runs without the lock.
std::optional<StationLookup> CStationTable::TakeLookup() {
    const std::lock_guard lock(m_mutex);
    while (!m_store->lookups.empty()) {
        Station* station = m_store->Find(m_store->lookups.front());
        m_store->lookups.pop_front();
        if (!station || station->nameState != NameState::Queued) continue;
        station->nameState = NameState::Unresolved;
        return StationLookup{station->id, station->ip, station->name};
    }
    return std::nullopt;
}

bool CStationTable::FinishLookup(StationId id, std::string_view hostName) {
    const std::lock_guard lock(m_mutex);
    Station* station = m_store->Find(id);
    // A name that was set while the lookup ran is kept, and the late answer is ignored.
    if (!station || station->nameState == NameState::Final) return false;
    const bool usable = !hostName.empty() && static_cast<uint8_t>(hostName.front()) > ' ';
    // Without a usable host name, such as an empty one or one that begins with a blank, the
    // present name becomes final, so the lookup is not repeated.
    GiveFinalName(*station, usable ? hostName : station->name);
    return true;
}

bool CStationTable::FinishLookup(StationId id, Ipv4Address address) {
    const std::lock_guard lock(m_mutex);
    Station* station = m_store->Find(id);
    if (!station || station->nameState == NameState::Final || !station->knownByName) return false;
    // The station stays in the name index, so the store does not find it by this address;
    // GetDNSName does, since it compares every record.
    station->ip = address;
    GiveFinalName(*station, station->name);
    return true;
}

void CStationTable::RequeueLookup(StationId id) {
    const std::lock_guard lock(m_mutex);
    Station* station = m_store->Find(id);
    // Only a station handed out by TakeLookup passes here: one still Queued would be entered
    // twice, and one with a final name needs no lookup. It goes to the end, and the listener is
    // not woken.
    if (!station || station->nameState != NameState::Unresolved) return;
    station->nameState = NameState::Queued;
    m_store->lookups.push_back(id);
}

bool CStationTable::CheckRouter(MacAddress mac, Ipv4Address ip, bool learn) {
    const std::lock_guard lock(m_mutex);
    return m_store->routers.Check(mac, ip, learn);
}

std::vector<RouterEntry> CStationTable::GetRouters() const {
    const std::lock_guard lock(m_mutex);
    return m_store->routers.Entries();
}

bool CStationTable::SetRouterFlag(MacAddress mac, bool removed) {
    const std::lock_guard lock(m_mutex);
    return m_store->routers.SetRemoved(mac, removed);
}

bool CStationTable::AddRouter(MacAddress mac, Ipv4Address ip, bool removed) {
    const std::lock_guard lock(m_mutex);
    return m_store->routers.Add(mac, ip, removed);
}

void CStationTable::ClearRouters() {
    const std::lock_guard lock(m_mutex);
    m_store->routers.Clear();
}

size_t CStationTable::Count() const {
    const std::lock_guard lock(m_mutex);
    return m_store->Count();
}

TrafficAmounts CStationTable::GetTotals() const {
    const std::lock_guard lock(m_mutex);
    return m_store->totals;
}

Traffic CStationTable::GetStationSums() const {
    const std::lock_guard lock(m_mutex);
    return m_store->sums;
}

std::optional<StationRow> CStationTable::GetRow(StationId id) const {
    const std::lock_guard lock(m_mutex);
    const Station* station = m_store->Find(id);
    return station ? std::optional(StationRow{Describe(*station), station->traffic.Get()}) : std::nullopt;
}

RevisionNumber CStationTable::Revision() const {
    const std::lock_guard lock(m_mutex);
    return m_revision.Current();
}

// Rows and revision are taken under one lock and so fit together. When the changes are whole,
// every living station is listed; otherwise only those whose revision is above the one the caller
// has seen.
Changes<StationRow> CStationTable::ChangesSince(RevisionNumber seen) const {
    const std::lock_guard lock(m_mutex);
    auto changes = m_revision.Since<StationRow>(seen);
    if (changes.whole) changes.rows.reserve(m_store->Count());
    for (const Station& station : m_store->All()) {
        if (station.IsDeleted() || !(changes.whole || station.revision > seen)) continue;
        changes.rows.push_back({Describe(station), station.traffic.Get()});
    }
    return changes;
}

// Stations, names and notices already posted stay; only the traffic goes. The next frame carries a
// marker for it, and the revision starts anew because every row has changed.
void CStationTable::ResetCounters() {
    const std::lock_guard lock(m_mutex);
    for (Station& station : m_store->All()) {
        station.changeMask &= ~StationChange::kAdded;
        station.traffic = {};
    }
    m_store->totals = kNoTraffic;
    m_store->sums = {};
    m_store->countersReset = true;
    m_revision.Restart();
}

namespace {

/// Below this a station's traffic is folded into the sum of the others, once the table spreads over many buckets.
constexpr double kSmallStation = 4096;
// With more used buckets than this, WriteFrame folds small stations together.
constexpr size_t kFewBuckets = 20;
// The low twelve bits, one for each category; WriteFrame clears them without touching kAny and
// kAdded.
constexpr uint16_t kCategoryMarks = 0x0FFF;

StationRecord RecordOf(const Station& station) {
    StationRecord record{.id = station.id, .ip = station.ip, .mac = station.mac, .name = {}};
    CopyField(record.name, station.name);
    return record;
}

}  // namespace

// Writes what changed since the last frame: markers first, then for each station its record, if
// due, before its values. Flags and category marks are cleared on the way, so each call uses up
// what it reports and a second reader would miss changes.
void CStationTable::WriteFrame(DumpBatch& batch, uint32_t now, bool otherProtocols) {
    const bool isServer = m_side == StationSide::Server;
    const auto kind = isServer ? TrafficRowKind::Server : TrafficRowKind::Client;
    TrafficAmounts others{};
    const auto addTraffic = [&](int32_t id, size_t category, double amount, bool unchanged) {
        batch.Add(DumpType::TrafficValue, TrafficRecord{.continuity = unchanged ? 1 : 0,
                                                        .time = now,
                                                        .kind = kind,
                                                        .id = id,
                                                        .protocol = static_cast<uint8_t>(2 * category),
                                                        .value = static_cast<float>(amount),
                                                        .spare = 0});
    };
    std::unique_lock lock(m_mutex);
    // Read and cleared in one step under the lock, so a rename after this frame is kept for the
    // next one.
    const bool reportAll = std::exchange(m_store->namesChanged, false);
    if (reportAll) batch.AddMarker(isServer ? DumpType::AllServersFollow : DumpType::AllClientsFollow);
    if (std::exchange(m_store->countersReset, false)) batch.AddMarker(DumpType::StationCountersReset);

    std::array<bool, StationStore::kBuckets> used{};
    for (const Station& station : m_store->All())
        if (!station.IsDeleted()) used[StationStore::BucketOf(station.id)] = true;
    const bool fold = std::ranges::count(used, true) > static_cast<ptrdiff_t>(kFewBuckets);

    for (Station& station : m_store->All()) {
        if (station.IsDeleted()) continue;
        // A new station starts with all bits set and so gets its record in its first frame. A
        // loaded one lacks kAdded, but a new store has namesChanged set, which covers it.
        if (reportAll || (station.changeMask & StationChange::kAdded)) {
            batch.Add(isServer ? DumpType::ServerStation : DumpType::ClientStation, RecordOf(station));
            station.changeMask &= ~StationChange::kAdded;
        }
        const TrafficAmounts amounts = station.traffic.Get().amounts;
        double total = 0;
        for (const double amount : amounts) total += std::max(amount, 0.0);
        // While folding, a station with 3000 in one category and 2000 in another has 5000 and
        // keeps its own rows; one with exactly 4096 goes into the others.
        const bool alone = total > kSmallStation || !fold;
        for (size_t j = 0; j < kTrafficCategories; ++j) {
            if (!alone) {
                others[j] += std::max(amounts[j], 0.0);
            } else if (amounts[j] >= kLeastTraffic && (otherProtocols || j != size_t(SessionType::Other))) {
                // A clear mark means that the value is the same as in the last frame, which is
                // written as a continuity of 1.
                addTraffic(station.id, j, amounts[j], (station.changeMask & (1U << j)) == 0);
            }
        }
        station.changeMask &= ~kCategoryMarks;
    }
    // The sums of the others are local, so the last rows need no lock.
    lock.unlock();
    if (!fold) return;
    for (size_t j = 0; j < kTrafficCategories; ++j) {
        if (others[j] >= kLeastTraffic) addTraffic(kOtherStationsRow, j, others[j], true);
    }
}

void CStationTable::RepeatStationsInNextFrame() {
    const std::lock_guard lock(m_mutex);
    m_store->namesChanged = true;
}

std::string_view CStationTable::FileName() const {
    return m_side == StationSide::Client ? "Clients.dat" : "Servers.dat";
}

ByteBuffer CStationTable::Save() const {
    const std::lock_guard lock(m_mutex);
    return m_store->Save();
}

// Fills a separate store without the lock, so the table goes on working meanwhile and stays as it
// is on failure. What could be read from a damaged file waits in m_salvaged until Salvage is
// called or a later Load replaces it.
bool CStationTable::Load(ByteView file) {
    auto loaded = std::make_unique<StationStore>(m_network);
    // The loaded counters go on from their saved values, so the next frame must not announce a
    // restart.
    loaded->countersReset = false;
    const bool whole = loaded->Load(file, m_side);
    if (!whole) {
        m_salvaged = std::move(loaded);
        return false;
    }
    m_salvaged.reset();
    Replace(std::move(loaded));
    return true;
}

void CStationTable::Salvage() {
    // Moving empties m_salvaged, so a second call does nothing.
    if (m_salvaged) Replace(std::move(m_salvaged));
}

KeptRows CStationTable::Kept() const {
    // Count takes the lock itself, so none is held here.
    return {Count(), "station", "stations"};
}

void CStationTable::Clear() {
    // The routers, totals and lookup queue live in the store too and go with the stations.
    Replace(std::make_unique<StationStore>(m_network));
}

void CStationTable::Replace(std::unique_ptr<StationStore> store) {
    const std::lock_guard lock(m_mutex);
    // Swapped, not assigned: the old store passes to the parameter, which is destroyed after the
    // lock is released, so freeing a large table holds up nobody.
    m_store.swap(store);
    m_revision.Restart();
    // The new store may bring a queue from its file, of which the resolver has not yet been told.
    if (m_wakeResolver && !m_store->lookups.empty()) m_wakeResolver();
}

}  // namespace ql
