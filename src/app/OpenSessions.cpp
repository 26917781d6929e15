#include "app/OpenSessions.h"

namespace ql {

void OpenSessions::Add(const SessionViewItem& item) {
    const std::lock_guard lock(m_mutex);
    m_items.insert_or_assign(item.sessionId, item);
    ++m_revision;
}

std::optional<SessionViewItem> OpenSessions::Remove(SessionId id) {
    const std::lock_guard lock(m_mutex);
    const auto row = m_items.extract(id);
    if (!row) return std::nullopt;
    ++m_revision;
    return row.mapped();
}

std::vector<SessionViewItem> OpenSessions::GetItems() const {
    const std::lock_guard lock(m_mutex);
    std::vector<SessionViewItem> items;
    items.reserve(m_items.size());
    for (const auto& [id, item] : m_items) items.push_back(item);
    return items;
}

}  // namespace ql
