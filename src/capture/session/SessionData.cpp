#include "capture/session/SessionData.h"

#include <algorithm>

namespace ql {
namespace {

/// A session shorter than this never touches its log before it is known to be kept.
constexpr size_t kPageOutSize = 64 << 10;
constexpr size_t kTightPageOutSize = 4 << 10;
/// About what a log takes in memory while it is open, its bytes aside.
constexpr size_t kOpenLogCost = 512;
/// More than an open log takes.
constexpr size_t kTightHoldSize = 2 * kOpenLogCost;
constexpr size_t kMaxUncheckedSize = 1 << 20;
constexpr size_t kFragmentOverhead = 16;

}  // namespace

bool SessionData::AnyFragment(FragmentRange range, const FragmentTest& test) const {
    const FragmentRange pagedOut{range.first, std::min(range.end, m_fragments.First())};
    if (!pagedOut.IsEmpty() && m_log.AnyFragment(pagedOut, test)) return true;
    const FragmentNumber end = std::min(range.end, m_fragments.End());
    for (FragmentNumber number = std::max(range.first, m_fragments.First()); number < end; ++number) {
        if (test(m_fragments.At(number))) return true;
    }
    return false;
}

FragmentRange SessionData::WithRecentTurns(FragmentRange range) const {
    if (range.IsEmpty()) return range;
    return {m_fragments.RecentTurnsBefore(range.first), range.end};
}

void SessionData::Append(Direction direction, FragmentKind kind, std::string_view bytes) {
    const FragmentNumber before = m_fragments.End();
    m_fragments.Append(direction, kind, bytes);
    m_growth += bytes.size() + (m_fragments.End() - before) * kFragmentOverhead;
    Declare();
}

void SessionData::Reserve(Direction direction, size_t length) {
    if (length == 0 || m_memory.Budget().IsTight()) return;
    m_fragments.Reserve(direction, length);
    Declare();
}

char SessionData::TakeLastByte() {
    return m_fragments.TakeLastByte();
}

void SessionData::MoveTo(FragmentNumber first, SessionData& target) {
    first = std::max(first, m_log.WrittenEnd());
    for (FragmentNumber number = first; number < m_fragments.End(); ++number) {
        const CFragment fragment = m_fragments.At(number);
        target.Complete();
        target.Append(fragment.direction, fragment.kind, fragment.text);
        m_growth -= std::min(m_growth, fragment.text.size());
    }
    m_fragments.DropFrom(first);
}

size_t SessionData::OpenLength() const {
    const std::optional<CFragment> open = m_fragments.Open();
    return open ? open->text.size() : 0;
}

bool SessionData::IsWorthPagingOut() const {
    return m_growth >= OpenLength() + (m_memory.Budget().IsTight() ? kTightPageOutSize : kPageOutSize);
}

bool SessionData::MustPageOut() const {
    return m_growth >= kMaxUncheckedSize && m_growth - kMaxUncheckedSize >= OpenLength();
}

void SessionData::PageOut() {
    m_fragments.DropBefore(m_fragments.RecentTurnsBefore(m_log.WrittenEnd()));
    m_growth = OpenLength();
    Declare();
}

bool SessionData::HoldsTooMuchWhileShort() const {
    return m_memory.Budget().IsTight() && m_fragments.MemoryUse() >= kTightHoldSize;
}

void SessionData::PageOutAll() {
    m_fragments.DropBefore(m_log.WrittenEnd(), 0);
    m_growth = OpenLength();
    Declare();
}

void SessionData::Declare() {
    m_memory.Set(m_fragments.MemoryUse() + (m_log.Exists() ? kOpenLogCost : 0));
}

}  // namespace ql
