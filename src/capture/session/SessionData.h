// All that a session has stored: the newest fragments in memory, the older ones in its log.
#pragma once

#include "capture/session/FragmentList.h"
#include "capture/session/MemoryBudget.h"
#include "capture/session/SessionLog.h"

namespace ql {

class SessionData {
public:
    SessionData(SessionLogFolder& folder, MemoryBudget& budget) : m_log(folder), m_memory(budget) {}

    // Reading.

    FragmentRange All() const { return {0, m_fragments.End()}; }
    /// Whether the test holds for a fragment of the range. They are tried in order, wherever they are.
    bool AnyFragment(FragmentRange range, const FragmentTest& test) const;
    /// The range, widened by the few turns of the dialogue before it.
    FragmentRange WithRecentTurns(FragmentRange range) const;
    const FragmentList& InMemory() const { return m_fragments; }

    uint64_t Bytes(Direction direction) const { return m_fragments.Stored(direction); }
    uint64_t TotalBytes() const { return Bytes(Direction::Client) + Bytes(Direction::Server); }

    // Storing.

    void Append(Direction direction, FragmentKind kind, std::string_view bytes);
    void Complete() { m_fragments.Complete(); }
    /// Makes room for so many more bytes of the side, unless memory is short; the room counts as taken.
    void Reserve(Direction direction, size_t length);
    char TakeLastByte();
    /// Hands over the fragments from `first` on, as far as they are not in the log yet.
    void MoveTo(FragmentNumber first, SessionData& target);

    // Paging out.

    SessionLog& Log() { return m_log; }
    const SessionLog& Log() const { return m_log; }
    /// The completed fragments take enough memory to be paged out once the rules have seen them.
    bool IsWorthPagingOut() const;
    /// They take so much that they cannot wait for that.
    bool MustPageOut() const;
    /// Frees the written fragments, all but the most recent turns.
    void PageOut();
    /// Memory is short, and the fragments take more than a log would.
    bool HoldsTooMuchWhileShort() const;
    /// Frees all that is written, and keeps nothing to look back on.
    void PageOutAll();

private:
    size_t OpenLength() const;
    void Declare();

    FragmentList m_fragments;
    mutable SessionLog m_log;  ///< reading moves the file's cursor
    MemoryCharge m_memory;
    size_t m_growth = 0;  ///< memory taken since the last paging out
};

}  // namespace ql
