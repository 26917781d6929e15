// The listed sessions that are open now, kept with or without a window.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/Records.h"
#include "store/Changes.h"

namespace ql {

/// Locks itself.
class OpenSessions {
public:
    /// A session that is listed again replaces its row.
    void Add(const SessionViewItem& item);
    /// The row that went.
    std::optional<SessionViewItem> Remove(SessionId id);

    /// A row's key is its session id.
    Changes<SessionViewItem> ChangesSince(RevisionNumber seen) const;

private:
    /// Some seconds of a scan; a reader who is further behind gets the whole list.
    static constexpr size_t kLongestHistory = 65536;

    void NoteChange(SessionId id);

    mutable std::mutex m_mutex;
    std::unordered_map<SessionId, SessionViewItem> m_items;
    RevisionNumber m_revision = 1;
    std::deque<SessionId> m_history;  ///< the session of each of the latest revisions
};

}  // namespace ql
