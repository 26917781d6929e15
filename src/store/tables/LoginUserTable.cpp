#include "store/tables/LoginUserTable.h"

#include "store/statistics/DumpFormat.h"
#include "store/tables/TableFormat.h"
#include "store/tables/TextTable.h"

namespace ql {
namespace {

constexpr std::string_view kMagic = "QZLoginUser";
constexpr uint32_t kVersion = 2;  // 1 has no kinds; 0 also lacks the last category
constexpr size_t kLeastCapacity = 1024;

constexpr uint32_t kNewRow = 0x80000000;
constexpr uint32_t kCategoryChanged = 0x00010001;  // once in each half
/// The upper half is the statistics frames'.
constexpr uint32_t kFrameChanged = 0x00010000;
constexpr uint32_t kFrameChangeBits = 0x03FF0000;

size_t CategoriesOf(uint32_t version) {
    return version == 0 ? kTrafficCategories - 1 : kTrafficCategories;
}

std::optional<LogonKind> ReadKind(ByteReader& in, uint32_t version) {
    const auto kind = version < kVersion ? LogonKind::DomainController : in.Read<LogonKind>();
    if (in.Overrun() || (kind != LogonKind::DomainController && kind != LogonKind::RemoteAccess)) return std::nullopt;
    return kind;
}

bool ReadAndCheckHeads(ByteReader& in, BucketChains& chains) {
    chains.heads = in.Read<decltype(chains.heads)>();
    return !in.Overrun() && chains.IsValid(1);
}

}  // namespace

void CLoginUserTable::SetUser(StationId station, TextId user, LogonKind kind) {
    const std::lock_guard lock(m_mutex);
    m_content.entries[station] = {.login = {user, kind}};
    m_hasEntries.store(true, std::memory_order_release);
}

std::optional<LoginUser> CLoginUserTable::FindEntry(StationId station) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_content.entries.find(station);
    if (found == m_content.entries.end() || found->second.login.user == kNoText) return std::nullopt;
    return found->second.login;
}

TextId CLoginUserTable::FindUser(StationId station, LogonKind kind) const {
    const std::optional<LoginUser> login = FindUser(station);
    return login && login->kind == kind ? login->user : kNoText;
}

std::map<StationId, LoginUser> CLoginUserTable::Logons() const {
    const std::lock_guard lock(m_mutex);
    std::map<StationId, LoginUser> logons;
    for (const auto& [station, entry] : m_content.entries) {
        if (entry.login.user != kNoText) logons.emplace(station, entry.login);
    }
    return logons;
}

int32_t CLoginUserTable::GetLink(StationId station) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_content.entries.find(station);
    if (found == m_content.entries.end() || found->second.login.kind != LogonKind::DomainController) return kNoLink;
    return found->second.link;
}

void CLoginUserTable::SetLink(StationId station, int32_t link) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_content.entries.find(station);
    if (found == m_content.entries.end()) return;
    Entry& entry = found->second;
    if (entry.login.kind == LogonKind::DomainController && entry.link == kNoLink) entry.link = link;
}

void CLoginUserTable::AddValue(LoginUser login, SessionType category, double amount) {
    const std::lock_guard lock(m_mutex);
    Count(login, category, amount);
}

void CLoginUserTable::AddEntryValue(StationId station, SessionType category, double amount) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_content.entries.find(station);
    if (found != m_content.entries.end()) Count(found->second.login, category, amount);
}

void CLoginUserTable::Count(LoginUser login, SessionType category, double amount) {
    if (login.user == kNoText || amount <= 0 || !IsTrafficCategory(category)) return;
    const auto [index, isNew] = m_content.rowIndex.try_emplace(login, m_content.rows.size());
    if (isNew) m_content.rows.push_back({.values = {login}, .changeFlags = kNewRow});

    const auto column = static_cast<size_t>(category);
    Row& row = m_content.rows[index->second];
    row.values.amounts[column] += amount;
    row.changeFlags |= kCategoryChanged << column;
    row.revision = m_revision.Next();
    AddToTotal(m_content.totals[column], amount);
}

TrafficAmounts CLoginUserTable::GetTotals() const {
    const std::lock_guard lock(m_mutex);
    return m_content.totals;
}

RevisionNumber CLoginUserTable::Revision() const {
    const std::lock_guard lock(m_mutex);
    return m_revision.Current();
}

Changes<LoginUserRow> CLoginUserTable::ChangesSince(RevisionNumber seen) const {
    const std::lock_guard lock(m_mutex);
    return m_revision.Collect<LoginUserRow>(seen, m_content.rows);
}

void CLoginUserTable::ResetCounters() {
    const std::lock_guard lock(m_mutex);
    for (Row& row : m_content.rows) row.values.amounts = {};
    m_content.totals = kNoTraffic;
    m_revision.Restart();
}

ByteBuffer CLoginUserTable::Save() const {
    const std::lock_guard lock(m_mutex);
    ByteBuffer file;
    ByteWriter out(file);
    WriteHeading(out, kMagic, kVersion);
    for (const size_t count : {m_content.entries.size(), m_content.rows.size()}) {
        out.U32LE(Saturate32(std::max(count, kLeastCapacity)));
        out.U32LE(Saturate32(count));
    }
    WriteAmounts(out, m_content.totals);
    WriteEntries(out, m_content);
    WriteRows(out, m_content);
    return file;
}

void CLoginUserTable::WriteEntries(ByteWriter& out, const Content& content) {
    const std::map<StationId, Entry> entries(content.entries.begin(), content.entries.end());
    std::vector<uint8_t> buckets;
    for (const auto& [station, entry] : entries) buckets.push_back(static_cast<uint8_t>(station >> 16));

    const auto chains = BucketChains::Link(buckets, 1);
    for (auto next = chains.next.begin(); const auto& [station, entry] : entries) {
        for (const int32_t field : {station, entry.login.user, entry.link, *next++}) out.I32LE(field);
        out.Write(entry.login.kind);
    }
    out.Write(chains.heads);
}

void CLoginUserTable::WriteRows(ByteWriter& out, const Content& content) {
    std::vector<uint8_t> buckets;
    for (const Row& row : content.rows) buckets.push_back(static_cast<uint8_t>(row.values.login.user >> 24));

    const auto chains = BucketChains::Link(buckets, 1);
    for (auto next = chains.next.begin(); const Row& row : content.rows) {
        out.I32LE(row.values.login.user);
        out.U32LE(row.changeFlags);
        WriteAmounts(out, row.values.amounts);
        out.I32LE(*next++);
        out.Write(row.values.login.kind);
    }
    out.Write(chains.heads);
}

bool CLoginUserTable::Load(ByteView file) {
    ByteReader in(file);
    const uint32_t version = ReadHeading(in, kMagic);
    in.Skip(sizeof(uint32_t));  // capacity
    const size_t entryCount = in.U32LE();
    in.Skip(sizeof(uint32_t));  // capacity
    const size_t rowCount = in.U32LE();

    Content loaded;
    loaded.totals = ReadAmounts(in, CategoriesOf(version));
    if (!ReadEntries(in, version, entryCount, loaded) || !ReadRows(in, version, rowCount, loaded)) return false;
    Replace(std::move(loaded));
    return true;
}

bool CLoginUserTable::ReadEntries(ByteReader& in, uint32_t version, size_t count, Content& content) {
    BucketChains chains;
    while (chains.next.size() < count) {
        const auto [station, user, link, next] = in.Read<std::array<int32_t, 4>>();
        const std::optional<LogonKind> kind = ReadKind(in, version);
        if (!kind) return false;
        content.entries.try_emplace(station, Entry{{user, *kind}, link});
        chains.next.push_back(next);
    }
    return ReadAndCheckHeads(in, chains);
}

bool CLoginUserTable::ReadRows(ByteReader& in, uint32_t version, size_t count, Content& content) {
    BucketChains chains;
    while (chains.next.size() < count) {
        Row row;
        row.values.login.user = in.I32LE();
        row.changeFlags = in.U32LE();
        row.values.amounts = ReadAmounts(in, CategoriesOf(version));
        chains.next.push_back(in.I32LE());
        const std::optional<LogonKind> kind = ReadKind(in, version);
        if (!kind) return false;
        row.values.login.kind = *kind;
        if (!content.rowIndex.try_emplace(row.values.login, content.rows.size()).second) return false;
        content.rows.push_back(row);
    }
    return ReadAndCheckHeads(in, chains);
}

void CLoginUserTable::Clear() {
    Replace({});
}

void CLoginUserTable::Replace(Content content) {
    const std::lock_guard lock(m_mutex);
    m_content = std::move(content);
    m_hasEntries.store(!m_content.entries.empty(), std::memory_order_release);
    m_revision.Restart();
}

void CLoginUserTable::WriteFrame(DumpBatch& batch, uint32_t now, bool otherProtocols, const CTextTable& userNames) {
    const std::lock_guard lock(m_mutex);
    if (m_usersRestart) batch.AddMarker(DumpType::UserCountersRestart);
    for (Row& row : m_content.rows) {
        bool wrote = false;
        for (size_t j = 0; j < kTrafficCategories; ++j) {
            const double amount = row.values.amounts[j];
            if (amount < kLeastTraffic || (!otherProtocols && j == size_t(SessionType::Other))) continue;
            const bool changed = (row.changeFlags & (kFrameChanged << j)) != 0;
            batch.Add(DumpType::TrafficValue, TrafficRecord{.continuity = m_framesUntilSteady > 0 || changed ? 0 : 1,
                                                            .time = now,
                                                            .kind = static_cast<TrafficRowKind>(row.values.login.kind),
                                                            .id = row.values.login.user,
                                                            .protocol = static_cast<uint8_t>(2 * j),
                                                            .value = static_cast<float>(amount),
                                                            .spare = 0});
            wrote = true;
        }
        if (wrote) {
            if (const std::string name = userNames.GetText(row.values.login.user); !name.empty()) {
                UserRecord record{.id = row.values.login.user, .name = {}};
                CopyField(record.name, name, 59);
                batch.Add(DumpType::UserName, record);
            }
        }
        row.changeFlags &= ~kFrameChangeBits;
    }
    m_usersRestart = m_content.rows.empty();
    if (m_framesUntilSteady > 0) --m_framesUntilSteady;
}

}  // namespace ql
