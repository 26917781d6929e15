#include "app/OpenSessions.h"

#include <algorithm>

namespace ql {

void OpenSessions::Add(const SessionViewItem& item) {
    const std::lock_guard lock(m_mutex);
    m_items.insert_or_assign(item.sessionId, item);
    NoteChange(item.sessionId);
}

std::optional<SessionViewItem> OpenSessions::Remove(SessionId id) {
    const std::lock_guard lock(m_mutex);
    const auto row = m_items.extract(id);
    if (!row) return std::nullopt;
    NoteChange(id);
    return row.mapped();
}

void OpenSessions::NoteChange(SessionId id) {
    ++m_revision;
    m_history.push_back(id);
    if (m_history.size() > kLongestHistory) m_history.pop_front();
}

Changes<SessionViewItem> OpenSessions::ChangesSince(RevisionNumber seen) const {
    std::unique_lock lock(m_mutex);
    Changes<SessionViewItem> changes{.revision = m_revision, .whole = m_revision - seen > m_history.size()};
    if (changes.whole) {
        changes.rows.reserve(m_items.size());
        for (const auto& [id, item] : m_items) changes.rows.push_back(item);
        lock.unlock();
        std::ranges::sort(changes.rows, {}, &SessionViewItem::sessionId);
        return changes;
    }
    for (auto id = m_history.end() - static_cast<ptrdiff_t>(m_revision - seen); id != m_history.end(); ++id) {
        if (const auto row = m_items.find(*id); row != m_items.end()) {
            changes.rows.push_back(row->second);
        } else {
            changes.gone.push_back(static_cast<uint64_t>(*id));
        }
    }
    return changes;
}

}  // namespace ql
