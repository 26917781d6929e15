// The fragments of a session that are in memory. The bytes of each direction lie back to back, so that storing
// seldom allocates and a search runs across the borders of fragments.
#pragma once

#include "capture/session/Fragment.h"

#include <optional>
#include <string>
#include <vector>

namespace ql {

class FragmentList {
public:
    /// A fragment that reaches its limit is completed, and the next one takes the rest.
    static constexpr size_t kMaxLength = 256 << 10;
    static constexpr size_t kMaxMessageLength = 8 << 20;

    explicit FragmentList(FragmentNumber first = 0) : m_first(first) {}

    /// Continues the newest fragment unless `NeedsNewFragment`.
    void Append(Direction direction, FragmentKind kind, std::string_view bytes);
    bool NeedsNewFragment(Direction direction, FragmentKind kind) const;
    /// Makes room for so many more bytes of the side, so that appending them moves nothing.
    void Reserve(Direction direction, size_t length);
    /// Nothing more goes into the newest fragment.
    void Complete() { m_open = false; }
    /// Takes back the last byte of the open fragment.
    char TakeLastByte();

    FragmentNumber First() const { return m_first; }
    FragmentNumber End() const { return m_first + m_entries.size(); }
    FragmentNumber CompletedEnd() const { return End() - (m_open ? 1 : 0); }
    /// `number` lies from `First` to before `End`.
    CFragment At(FragmentNumber number) const;
    std::optional<CFragment> Open() const;

    /// Where the few turns of the dialogue that precede `number` begin, as far as they are in memory.
    FragmentNumber RecentTurnsBefore(FragmentNumber number) const;

    /// Forgets completed fragments, all but so much of each side as the later ones look back on.
    void DropBefore(FragmentNumber number, size_t lookBack = CFragment::kLookBack);
    /// Removes the fragments from `number` on as if they had never been stored.
    void DropFrom(FragmentNumber number);

    size_t MemoryUse() const;
    /// All that the side has stored, also what is dropped.
    uint64_t Stored(Direction direction) const { return m_sides[direction].End(); }

private:
    struct Entry {
        uint64_t offset;  ///< in all that its side has sent
        uint32_t length;
        uint16_t runBefore;  ///< bytes of its side that precede it directly, up to the look-back
        Direction direction;
        FragmentKind kind;
    };
    struct Side {
        std::string bytes;
        uint64_t offset = 0;  ///< of the first of them

        uint64_t End() const { return offset + bytes.size(); }
    };

    void NewFragment(Direction direction, FragmentKind kind);

    PerDirection<Side> m_sides;
    std::vector<Entry> m_entries;
    FragmentNumber m_first;
    bool m_open = false;
    Direction m_runDirection = Direction::Client;
    uint64_t m_runStart = 0;
};

}  // namespace ql
