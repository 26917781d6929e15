// Puts fragmented IP datagrams together again, in bounded memory.
#pragma once

#include <list>
#include <map>
#include <optional>
#include <unordered_map>

#include "driver/CaptureRecord.h"
#include "platform/Clock.h"

namespace ql {

enum class FragmentOutcome {
    Kept,       // or an exact duplicate of one that is kept
    Completed,  // see `Whole`
    Overlap,    // not stored; the datagram may still complete
    Malformed,  // too long, or at odds with the datagram's end: the datagram is given up
};

class FragmentTable {
public:
    static constexpr Duration kLifetime = 120s;
    static constexpr size_t kMemoryBudget = 8 << 20;

    FragmentOutcome ReassembleFragment(const CaptureRecord& record, const IpHeader& ip);

    // The datagram just completed, with the IP header and the driver's verdict of its first fragment. Its views hold
    // until the next fragment, and as long as the record that completed it.
    const CaptureRecord& Whole() const { return m_whole; }

    size_t MemoryInUse() const { return m_memory; }

private:
    struct Key {
        Ipv4Address source;
        Ipv4Address dest;
        uint16_t identification = 0;
        IpProtocol protocol = IpProtocol::None;

        bool operator==(const Key&) const = default;
    };
    struct KeyHasher {
        size_t operator()(const Key& key) const noexcept;
    };
    struct IpFragmentEntry {
        Key key;
        std::map<size_t, ByteBuffer> ranges{};  // by offset; none is empty and none overlap
        size_t received = 0;
        std::optional<size_t> total{};
        ByteBuffer ipHeader{};
        CaptureRecord verdict{};  // its views are not used
        Duration lastChange{};

        size_t Memory() const;
        FragmentOutcome Store(const CaptureRecord& record, const IpHeader& ip);
    };
    using Entries = std::list<IpFragmentEntry>;

    void Purge(Duration now);
    Entries::iterator MakeNewest(const Key& key);
    void Remove(Entries::iterator entry);
    void Assemble(const IpFragmentEntry& entry, ByteView linkHeader);

    Entries m_entries;  // the longest unchanged first
    std::unordered_map<Key, Entries::iterator, KeyHasher> m_index;
    size_t m_memory = 0;
    ByteBuffer m_datagram;
    CaptureRecord m_whole;
};

}  // namespace ql
