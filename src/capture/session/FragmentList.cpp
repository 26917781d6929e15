#include "capture/session/FragmentList.h"

#include <algorithm>

namespace ql {
namespace {

constexpr size_t kRecentTurns = 4;
constexpr size_t kMaxRecentBytes = 64 << 10;
constexpr size_t kMaxRecentFragments = 256;

size_t LimitOf(FragmentKind kind) {
    return kind == FragmentKind::Message ? FragmentList::kMaxMessageLength : FragmentList::kMaxLength;
}

}  // namespace

void FragmentList::Append(Direction direction, FragmentKind kind, std::string_view bytes) {
    while (!bytes.empty()) {
        if (NeedsNewFragment(direction, kind)) NewFragment(direction, kind);
        Entry& entry = m_entries.back();
        const std::string_view part = bytes.substr(0, LimitOf(kind) - entry.length);
        m_sides[direction].bytes += part;
        entry.length += static_cast<uint32_t>(part.size());
        bytes.remove_prefix(part.size());
        if (entry.length == LimitOf(kind)) Complete();
    }
}

void FragmentList::Reserve(Direction direction, size_t length) {
    std::string& bytes = m_sides[direction].bytes;
    bytes.reserve(bytes.size() + length);
}

bool FragmentList::NeedsNewFragment(Direction direction, FragmentKind kind) const {
    return !m_open || m_entries.back().direction != direction || m_entries.back().kind != kind;
}

void FragmentList::NewFragment(Direction direction, FragmentKind kind) {
    const uint64_t offset = m_sides[direction].End();
    if (direction != m_runDirection) {
        m_runDirection = direction;
        m_runStart = offset;
    }
    const auto runBefore = static_cast<uint16_t>(std::min<uint64_t>(offset - m_runStart, CFragment::kLookBack));
    m_entries.push_back({offset, 0, runBefore, direction, kind});
    m_open = true;
}

char FragmentList::TakeLastByte() {
    Entry& entry = m_entries.back();
    std::string& bytes = m_sides[entry.direction].bytes;
    const char last = bytes.back();
    bytes.pop_back();
    if (--entry.length == 0) {
        m_entries.pop_back();
        m_open = false;
    }
    return last;
}

CFragment FragmentList::At(FragmentNumber number) const {
    const Entry& entry = m_entries[number - m_first];
    const Side& side = m_sides[entry.direction];
    const size_t start = entry.offset - side.offset;
    const auto after = [&](size_t before) {
        before = std::min(before, start);
        return std::string_view(side.bytes).substr(start - before, before + entry.length);
    };
    return {number, entry.direction, entry.kind, after(0), after(entry.runBefore), after(CFragment::kLookBack)};
}

std::optional<CFragment> FragmentList::Open() const {
    if (!m_open) return std::nullopt;
    return At(End() - 1);
}

FragmentNumber FragmentList::RecentTurnsBefore(FragmentNumber number) const {
    size_t turns = 0;
    size_t bytes = 0;
    for (size_t taken = 0; number > m_first && taken < kMaxRecentFragments; ++taken, --number) {
        const Entry& entry = m_entries[number - 1 - m_first];
        // A turn is one fragment as a rule; more count only while they are the crumbs of a finely cut one.
        if (taken == 0 || entry.direction != m_entries[number - m_first].direction) ++turns;
        const size_t maxBytes = taken < kRecentTurns ? kMaxRecentBytes : CFragment::kLookBack;
        if (turns > kRecentTurns || bytes >= maxBytes || entry.length > kMaxLength) break;
        bytes += entry.length;
    }
    return number;
}

void FragmentList::DropBefore(FragmentNumber number, size_t lookBack) {
    if (number <= m_first) return;
    m_entries = std::vector(m_entries.begin() + static_cast<ptrdiff_t>(number - m_first), m_entries.end());
    m_first = number;
    for (const Direction direction : kBothDirections) {
        Side& side = m_sides[direction];
        const auto oldest = std::ranges::find(m_entries, direction, &Entry::direction);
        const size_t unused = (oldest == m_entries.end() ? side.End() : oldest->offset) - side.offset;
        if (unused <= lookBack) continue;
        // Swapped in, not assigned or cut: a short string keeps the buffer that it is assigned or cut in.
        std::string(side.bytes, unused - lookBack).swap(side.bytes);
        side.offset += unused - lookBack;
    }
}

void FragmentList::DropFrom(FragmentNumber number) {
    while (End() > std::max(number, m_first)) {
        const Entry& entry = m_entries.back();
        Side& side = m_sides[entry.direction];
        side.bytes.resize(entry.offset - side.offset);
        m_runDirection = entry.direction;
        m_runStart = entry.offset - entry.runBefore;
        m_entries.pop_back();
        m_open = false;
    }
}

size_t FragmentList::MemoryUse() const {
    return m_sides[Direction::Client].bytes.capacity() + m_sides[Direction::Server].bytes.capacity() +
           m_entries.capacity() * sizeof(Entry);
}

}  // namespace ql
