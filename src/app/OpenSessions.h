// The listed sessions that are open now, kept with or without a window.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/Records.h"

namespace ql {

/// Locks itself.
class OpenSessions {
public:
    /// A session that is listed again replaces its row.
    void Add(const SessionViewItem& item);
    /// The row that went.
    std::optional<SessionViewItem> Remove(SessionId id);

    /// Grows with every change.
    uint64_t Revision() const { return m_revision; }
    /// In no particular order.
    std::vector<SessionViewItem> GetItems() const;

private:
    mutable std::mutex m_mutex;
    std::unordered_map<SessionId, SessionViewItem> m_items;
    std::atomic<uint64_t> m_revision = 0;
};

}  // namespace ql
