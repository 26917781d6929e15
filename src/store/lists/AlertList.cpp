/*
 * Keeps alerts in the order in which they were added, numbers them, and converts them to and from
 * length-prefixed records. Additions and deletions change the rows under the mutex and tell the
 * listener after releasing it. The last id is kept in the settings as well as derived from loaded
 * rows, so numbering goes on even when the newest alerts were deleted before saving. A load
 * replaces the rows only if the whole file was read; otherwise the good part waits for Salvage.
 */
#include "store/lists/AlertList.h"

#include <unordered_set>

#include "core/Settings.h"
#include "core/Trace.h"
#include "core/strings/Store.h"
#include "store/lists/Tally.h"
#include "store/tables/TableFormat.h"

namespace ql {
namespace {

constexpr std::string_view kMagic = "QZAlertView";
constexpr uint32_t kVersion = 1;
constexpr std::string_view kSection = "Status";
constexpr std::string_view kLastIdName = "LastAlertID";
constexpr size_t kMaxRuleName = 200;

AlertId StoredLastId(const CRegProfile& settings) {
    return static_cast<AlertId>(settings.GetInt(kSection, kLastIdName, 0));
}

std::string UpToNul(std::string text) {
    // Without a NUL, find returns npos and the text keeps its size. The texts are stored
    // NUL-terminated, so a NUL inside one would shift the fields behind it when the record is
    // read.
    text.resize(std::min(text.size(), text.find('\0')));
    return text;
}

void WriteAlert(ByteWriter& out, const AlertItem& alert) {
    // The record is the same in the file and on the console link.
    const size_t lengthField = out.Position();
    out.U32LE(0);
    out.U32LE(static_cast<uint32_t>(alert.time));
    out.I32LE(alert.eventId);
    for (const uint32_t field : {alert.id, alert.reserved1, alert.reserved2}) out.U32LE(field);
    for (const std::string* text : {&alert.ruleName, &alert.actionName, &alert.message}) out.TerminatedText(*text);
    // The length does not count its own four bytes: it is 20 for the five numbers, plus the
    // terminated texts.
    out.Patch(lengthField, Saturate32(out.Position() - lengthField - sizeof(uint32_t)));
}

std::optional<AlertItem> ReadAlert(ByteReader& file) {
    // The second reader is confined to the record's stated length. Fields that run past it, bytes
    // left over, or a time of 0 make the record invalid.
    ByteReader in(file.Bytes(file.U32LE()));
    AlertItem alert;
    alert.time = in.U32LE();
    alert.eventId = in.I32LE();
    for (uint32_t* field : {&alert.id, &alert.reserved1, &alert.reserved2}) *field = in.U32LE();
    for (std::string* text : {&alert.ruleName, &alert.actionName, &alert.message}) *text = in.TerminatedText();
    if (in.Overrun() || !in.AtEnd() || alert.time == 0) return std::nullopt;
    return alert;
}

}  // namespace

ByteBuffer AlertRecord(const AlertItem& alert) {
    ByteBuffer record;
    ByteWriter out(record);
    WriteAlert(out, alert);
    return record;
}

AlertList::AlertList(CRegProfile& settings) : m_settings(settings), m_lastId(StoredLastId(settings)) {}

AlertId AlertList::AddAlert(AlertTextRequest request) {
    AlertItem alert;
    alert.time = Clock::Now();
    alert.actionName = UpToNul(std::move(request.actionName));
    alert.message = UpToNul(std::move(request.message));
    if (request.source == AlertSource::RuleEvent) {
        alert.eventId = request.eventId;
        // The lookup runs before the mutex is taken, so it may use the list itself.
        if (m_ruleName) alert.ruleName = UpToNul(m_ruleName(request.eventId).substr(0, kMaxRuleName));
    } else {
        alert.ruleName = Text(request.source == AlertSource::System ? Str::SystemAlert : Str::SuspiciousActivityAlert);
    }

    std::unique_lock lock(m_mutex);
    if (m_rows.size() >= kMaxRows) MakeRoom();
    const AlertId id = alert.id = ++m_lastId;
    // The alert is moved into the row only when there is no listener; otherwise a copy goes in,
    // because the listener still needs the alert after the unlock.
    m_rows.push_back({m_listener.added ? alert : std::move(alert), m_revision.Next()});
    lock.unlock();
    if (m_listener.added) m_listener.added(alert);
    return id;
}

// The caller holds the mutex.
void AlertList::MakeRoom() {
    constexpr size_t kBatch = kMaxRows / 10;
    Tally<std::string> actions;
    for (const Row& row : m_rows) actions.Add(row.values.actionName);
    const std::string action = actions.Commonest();
    size_t deleted = 0;
    // The counter rises only for rows of the commonest action, so the first 15,000 of these go and
    // other actions stay. If the action has only 9,000 rows, all of them go.
    std::erase_if(m_rows, [&](const Row& row) { return row.values.actionName == action && ++deleted <= kBatch; });
    m_revision.Restart();
}

size_t AlertList::Delete(std::span<const AlertId> ids) {
    const std::unordered_set<AlertId> doomed(ids.begin(), ids.end());
    // Ids are gathered from the rows that went, so unknown or repeated ids in the request are not
    // counted.
    const std::vector<AlertId> deleted = DeleteIf([&](const AlertItem& alert) { return doomed.contains(alert.id); });
    if (!deleted.empty() && m_listener.deleted) m_listener.deleted(deleted);
    return deleted.size();
}

size_t AlertList::DeleteOlderThan(int days, const EventFilter& mayDelete) {
    const Seconds now = Clock::Now();
    const std::vector<AlertId> deleted = DeleteIf([&](const AlertItem& alert) {
        // A negative number of days matches every age; with 7, an alert of six days and 23 hours
        // stays. The filter runs under the list's mutex and must not call back into the list.
        return (days < 0 || WholeDays(now - alert.time) >= days) && (!mayDelete || mayDelete(alert.eventId));
    });
    if (!deleted.empty() && m_listener.deleted) m_listener.deleted(deleted);
    return deleted.size();
}

std::vector<AlertId> AlertList::DeleteIf(const std::function<bool(const AlertItem&)>& doomed) {
    std::vector<AlertId> deleted;
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_rows, [&](const Row& row) {
        if (!doomed(row.values)) return false;
        deleted.push_back(row.values.id);
        return true;
    });
    // A deleted row can carry no revision of its own, so the deletion is marked on the counter as
    // a whole.
    if (!deleted.empty()) m_revision.Restart();
    return deleted;
}

size_t AlertList::Count() const {
    const std::lock_guard lock(m_mutex);
    return m_rows.size();
}

RevisionNumber AlertList::Revision() const {
    const std::lock_guard lock(m_mutex);
    return m_revision.Current();
}

Changes<AlertItem> AlertList::ChangesSince(RevisionNumber seen) const {
    const std::lock_guard lock(m_mutex);
    return m_revision.Collect<AlertItem>(seen, m_rows);
}

ByteBuffer AlertList::Save() const {
    ByteBuffer file;
    ByteWriter out(file);
    WriteHeading(out, kMagic, kVersion);
    std::unique_lock lock(m_mutex);
    for (const Row& row : m_rows) WriteAlert(out, row.values);
    const AlertId lastId = m_lastId;
    lock.unlock();

    // The stored id is only ever raised, and the settings are written after the list is unlocked.
    if (lastId > StoredLastId(m_settings)) m_settings.WriteInt(kSection, kLastIdName, static_cast<int32_t>(lastId));
    return file;
}

bool AlertList::Load(ByteView file) {
    ByteReader in(file);
    m_salvaged.reset();
    if (ReadHeading(in, kMagic) != kVersion) return false;
    std::vector<Row> rows;
    while (!in.AtEnd()) {
        std::optional<AlertItem> alert = ReadAlert(in);
        if (!alert) {
            TraceWrite("Error reading file %s\r\n", FileName());
            // The current rows stay as they are until Salvage is called.
            m_salvaged = std::move(rows);
            return false;
        }
        rows.push_back({std::move(*alert)});
    }
    Replace(std::move(rows));
    return true;
}

void AlertList::Salvage() {
    // The alerts before the damaged record are still the operator's; the damaged file itself is kept aside.
    if (m_salvaged) Replace(*std::exchange(m_salvaged, std::nullopt));
}

void AlertList::Replace(std::vector<Row> rows) {
    AlertId lastId = StoredLastId(m_settings);
    for (const Row& row : rows) lastId = std::max(lastId, row.values.id);
    const std::lock_guard lock(m_mutex);
    m_rows.swap(rows);
    // The highest of three ids wins: with 40 in the settings, 35 in the rows and 38 in memory, the
    // next alert gets 41. Everything up to 40 counts as seen.
    m_newestSeen = m_lastId = std::max(m_lastId, lastId);
    m_revision.Restart();
}

void AlertList::Clear() {
    // The listener gets one call to emptied in place of a list of ids, even if there were no rows.
    // The last id stays, so numbers are not reused.
    DeleteIf([](const AlertItem&) { return true; });
    if (m_listener.emptied) m_listener.emptied();
}

}  // namespace ql
