#include "store/lists/ViolationList.h"

#include <map>
#include <set>
#include <unordered_set>

#include "core/Options.h"
#include "platform/Clock.h"
#include "store/lists/SameActivity.h"
#include "store/lists/Tally.h"
#include "store/lists/ViolationComment.h"
#include "store/statistics/DumpFormat.h"
#include "store/tables/TableFormat.h"

namespace ql {
namespace {

constexpr std::string_view kMagic = "QZSVView";
constexpr uint32_t kVersion = 4;

bool IsMarked(const SecViolRecord& record) {
    return record.ignoreMode != IgnoreMode::Never;
}

// What stays the same of a row, however long it is listed.
std::string Fingerprint(SecViolRecord record) {
    record.ignoreMode = IgnoreMode::Never;
    record.lastTime = 0;
    return std::string(AsText(BytesOf(record)));
}

struct FileRecords {
    std::vector<SecViolRecord> records;  ///< up to the first damage
    bool sound = false;
};

FileRecords ReadRecords(ByteView file) {
    ByteReader in(file);
    FileRecords read;
    if (ReadHeading(in, kMagic) < kVersion) return read;
    while (in.Remaining() >= sizeof(SecViolRecord)) {
        const auto record = in.Read<SecViolRecord>();
        if (!IsViolationKind(record.kind) || record.ignoreMode > IgnoreMode::Both) return read;
        read.records.push_back(record);
    }
    // A record cut short means that the file was cut, and others may be missing after it.
    read.sound = in.Remaining() == 0;
    return read;
}

}  // namespace

// The rows in the order of their arrival, and an index from each activity key to its rows.
class ViolationList::Rows {
public:
    struct Row {
        ViolationRow values;
        RevisionNumber revision = 0;
    };

    const std::map<ViolationRowId, Row>& All() const { return m_rows; }
    size_t Count() const { return m_rows.size(); }

    /// Those that `order` names in its order, then the others in the order of their arrival.
    std::vector<const ViolationRow*> InOrder(std::span<const ViolationRowId> order) const {
        std::vector<const ViolationRow*> rows;
        rows.reserve(m_rows.size());
        std::unordered_set<ViolationRowId> named;
        for (const ViolationRowId id : order) {
            const auto found = m_rows.find(id);
            if (found != m_rows.end() && named.insert(id).second) rows.push_back(&found->second.values);
        }
        for (const auto& [id, row] : m_rows) {
            if (!named.contains(id)) rows.push_back(&row.values);
        }
        return rows;
    }

    void Add(const SecViolRecord& record, RevisionNumber revision) {
        const ViolationRowId id = ++m_lastId;
        Index(m_rows.emplace_hint(m_rows.end(), id, Row{{id, record}, revision})->second.values);
    }

    // The newest row of the same activity.
    Row* FindAbsorbing(const SecViolRecord& record) {
        Row* newest = nullptr;
        for (const ActivityKey& key : KeysOfRecord(record)) {
            auto entry = std::make_reverse_iterator(m_index.upper_bound({key, m_lastId}));
            for (; entry != m_index.rend() && entry->first == key; ++entry) {
                if (newest && entry->second <= newest->values.id) break;
                Row& row = m_rows.at(entry->second);
                if (StillAbsorbs(row.values.record, record)) newest = &row;
            }
        }
        return newest;
    }

    void SetIgnoreMode(ViolationRowId id, IgnoreMode mode, RevisionNumber revision) {
        const auto found = m_rows.find(id);
        if (found == m_rows.end()) return;
        Row& row = found->second;
        Unindex(row.values);
        row.values.record.ignoreMode = mode;
        row.revision = revision;
        Index(row.values);
    }

    // Oldest first.
    template <class Predicate>
    void DeleteIf(Predicate doomed) {
        for (auto at = m_rows.begin(); at != m_rows.end();) {
            if (doomed(at->second.values)) {
                Unindex(at->second.values);
                at = m_rows.erase(at);
            } else {
                ++at;
            }
        }
    }

private:
    void Index(const ViolationRow& row) {
        for (const ActivityKey& key : KeysOfRow(row.record)) m_index.emplace(key, row.id);
    }

    void Unindex(const ViolationRow& row) {
        for (const ActivityKey& key : KeysOfRow(row.record)) m_index.erase({key, row.id});
    }

    ViolationRowId m_lastId = 0;
    std::map<ViolationRowId, Row> m_rows;
    std::set<std::pair<ActivityKey, ViolationRowId>> m_index;
};

ViolationList::ViolationList(const Options& options) : m_options(options), m_rows(std::make_unique<Rows>()) {}

ViolationList::~ViolationList() = default;

void ViolationList::OnNewViolation(const SecViolRecord& reported) {
    if (!IsViolationKind(reported.kind) || !m_options.IsDetectionOn(reported.kind)) return;
    SecViolRecord record = reported;
    record.ignoreMode = IgnoreMode::Never;
    record.firstTime = record.lastTime;
    if (MergeOrAdd(record) && m_raiseAlert) m_raiseAlert(record);
}

bool ViolationList::MergeOrAdd(const SecViolRecord& record) {
    const std::lock_guard lock(m_mutex);
    if (Rows::Row* row = m_rows->FindAbsorbing(record)) {
        if (row->values.record.lastTime < record.lastTime) {
            row->values.record.lastTime = record.lastTime;
            row->revision = m_revision.Next();
        }
        return false;
    }
    if (m_rows->Count() >= m_limit) MakeRoom();
    m_rows->Add(record, m_revision.Next());
    return true;
}

void ViolationList::MakeRoom() {
    constexpr size_t kBatch = kMaxRows / 10;
    Tally<ViolationKind> kinds;
    for (const auto& [id, row] : m_rows->All()) {
        if (!IsMarked(row.values.record)) kinds.Add(row.values.record.kind);
    }
    m_rows->DeleteIf([kind = kinds.Commonest(), deleted = size_t{0}](const ViolationRow& row) mutable {
        return !IsMarked(row.record) && row.record.kind == kind && ++deleted <= kBatch;
    });
    m_limit = std::max(kMaxRows, m_rows->Count() + kBatch);  // marked rows may leave no room
    m_revision.Restart();
}

void ViolationList::SetIgnoreMode(std::span<const ViolationRowId> ids, IgnoreMode mode) {
    const std::lock_guard lock(m_mutex);
    for (const ViolationRowId id : ids) m_rows->SetIgnoreMode(id, mode, m_revision.Next());
}

void ViolationList::Delete(std::span<const ViolationRowId> ids) {
    const std::set<ViolationRowId> doomed(ids.begin(), ids.end());
    DeleteIf([&](const ViolationRow& row) { return doomed.contains(row.id); });
}

void ViolationList::DeleteOlderThan(int days) {
    const Seconds now = Clock::Now();
    DeleteIf([&](const ViolationRow& row) {
        return !IsMarked(row.record) && (days < 0 || WholeDays(now - row.record.firstTime) >= days);
    });
}

void ViolationList::Clear() {
    DeleteIf([](const ViolationRow&) { return true; });
}

void ViolationList::DeleteIf(const std::function<bool(const ViolationRow&)>& doomed) {
    const std::lock_guard lock(m_mutex);
    m_rows->DeleteIf(doomed);
    m_revision.Restart();
}

size_t ViolationList::Count() const {
    const std::lock_guard lock(m_mutex);
    return m_rows->Count();
}

RevisionNumber ViolationList::Revision() const {
    const std::lock_guard lock(m_mutex);
    return m_revision.Current();
}

Changes<ViolationRow> ViolationList::ChangesSince(RevisionNumber seen) const {
    const std::lock_guard lock(m_mutex);
    auto changes = m_revision.Since<ViolationRow>(seen);
    if (seen == changes.revision) return changes;
    for (const auto& [id, row] : m_rows->All()) {
        if (changes.whole || row.revision > seen) changes.rows.push_back(row.values);
    }
    return changes;
}

ByteBuffer ViolationList::Save() const {
    return SaveRows(false);
}

ByteBuffer ViolationList::SaveMarked() const {
    return SaveRows(true);
}

void ViolationList::SetDisplayOrder(std::vector<ViolationRowId> order) {
    const std::lock_guard lock(m_mutex);
    m_displayOrder = std::move(order);
}

ByteBuffer ViolationList::SaveRows(bool onlyMarked) const {
    const std::lock_guard lock(m_mutex);
    ByteBuffer file;
    ByteWriter out(file);
    WriteHeading(out, kMagic, kVersion);
    for (const ViolationRow* row : m_rows->InOrder(m_displayOrder)) {
        if (!onlyMarked || IsMarked(row->record)) out.Write(row->record);
    }
    return file;
}

void ViolationList::AppendToDump(DumpBatch& batch, const CStationTable& clients, const CStationTable& servers) const {
    std::vector<SecViolRecord> newestFirst;
    {
        // Copied first: the comments take the station tables' locks, and no other lock is taken inside this one.
        const std::lock_guard lock(m_mutex);
        newestFirst.reserve(m_rows->Count());
        const auto& rows = m_rows->All();
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) newestFirst.push_back(it->second.values.record);
    }
    for (const SecViolRecord& violation : newestFirst) {
        batch.Add(DumpType::Time, FillTimeRecord(violation.firstTime, 0));
        if (violation.lastTime != violation.firstTime) batch.Add(DumpType::Time, FillTimeRecord(violation.lastTime, 0));
        ViolationRecord record{
            .firstTime = violation.firstTime, .lastTime = violation.lastTime, .kindName = {}, .comment = {}};
        CopyField(record.kindName, GetViolationNameId(violation.kind).text);
        CopyField(record.comment, ViolationComment(violation, clients, servers));
        batch.Add(DumpType::Violation, record);
    }
}

bool ViolationList::Load(ByteView file) {
    FileRecords read = ReadRecords(file);
    m_salvaged.clear();
    if (!read.sound) {
        m_salvaged = std::move(read.records);
        return false;
    }
    Append(read.records);
    return true;
}

void ViolationList::Salvage() {
    // The whole records before the damage are still the operator's rows; the damaged file itself is kept aside.
    Append(std::exchange(m_salvaged, {}));
}

KeptRows ViolationList::Kept() const {
    return {Count(), "violation", "violations"};
}

void ViolationList::Append(const std::vector<SecViolRecord>& records) {
    const std::lock_guard lock(m_mutex);
    m_rows->DeleteIf([](const ViolationRow& row) { return !IsMarked(row.record); });
    std::set<std::string> listed;
    for (const auto& [id, row] : m_rows->All()) listed.insert(Fingerprint(row.values.record));
    for (const SecViolRecord& record : records) {
        if (!listed.contains(Fingerprint(record))) m_rows->Add(record, 0);
    }
    if (!m_rows->All().empty()) m_newestSeen = m_rows->All().rbegin()->first;
    m_revision.Restart();
}

}  // namespace ql
