#include "capture/decode/FragmentTable.h"

#include <algorithm>

#include "driver/FrameWriter.h"

namespace ql {
namespace {

constexpr size_t kLongestDatagram = 65535;
// What the containers spend beyond the bytes themselves.
constexpr size_t kEntryOverhead = 384;
constexpr size_t kRangeOverhead = 112;

}  // namespace

size_t FragmentTable::KeyHasher::operator()(const Key& key) const noexcept {
    return KeyedHash(uint64_t{key.source.HostOrder()} << 32 | key.dest.HostOrder(),
                     uint64_t{key.identification} << 8 | static_cast<uint8_t>(key.protocol));
}

size_t FragmentTable::IpFragmentEntry::Memory() const {
    return kEntryOverhead + ranges.size() * kRangeOverhead + received;
}

FragmentOutcome FragmentTable::IpFragmentEntry::Store(const CaptureRecord& record, const IpHeader& ip) {
    const size_t start = ip.FragmentOffset();
    const size_t end = start + ip.payload.size();
    if (ip.payload.empty() && ip.MoreFragments()) return FragmentOutcome::Kept;

    const auto endOf = [](const auto& range) { return range.first + range.second.size(); };
    const auto after = ranges.lower_bound(end);
    if (after != ranges.begin() && endOf(*std::prev(after)) > start) {
        const auto& [offset, bytes] = *std::prev(after);
        const bool duplicate = offset == start && std::ranges::equal(bytes, ip.payload);
        return duplicate ? FragmentOutcome::Kept : FragmentOutcome::Overlap;
    }

    if (end > total.value_or(kLongestDatagram - kIpHeaderSize)) return FragmentOutcome::Malformed;
    if (!ip.MoreFragments()) {
        if (after != ranges.end() || total.value_or(end) != end) return FragmentOutcome::Malformed;
        total = end;
    }

    if (!ip.payload.empty()) ranges.emplace_hint(after, start, ToBuffer(ip.payload));
    received += ip.payload.size();
    if (start == 0) {
        ipHeader = ToBuffer(ip.header);
        verdict = record;
    }
    if (received != total) return FragmentOutcome::Kept;
    return ipHeader.size() + received <= kLongestDatagram ? FragmentOutcome::Completed : FragmentOutcome::Malformed;
}

FragmentOutcome FragmentTable::ReassembleFragment(const CaptureRecord& record, const IpHeader& ip) {
    const Duration now = Clock::Monotonic();
    Purge(now);
    const auto entry = MakeNewest({ip.source, ip.dest, ip.identification, ip.protocol});
    entry->lastChange = now;

    m_memory -= entry->Memory();
    const FragmentOutcome outcome = entry->Store(record, ip);
    m_memory += entry->Memory();

    if (outcome == FragmentOutcome::Completed) Assemble(*entry, record.linkHeader);
    if (outcome == FragmentOutcome::Completed || outcome == FragmentOutcome::Malformed) Remove(entry);
    return outcome;
}

void FragmentTable::Purge(Duration now) {
    while (!m_entries.empty() && (m_memory > kMemoryBudget || now - m_entries.front().lastChange >= kLifetime)) {
        Remove(m_entries.begin());
    }
}

FragmentTable::Entries::iterator FragmentTable::MakeNewest(const Key& key) {
    const auto [slot, isNew] = m_index.try_emplace(key);
    if (isNew) {
        slot->second = m_entries.insert(m_entries.end(), {.key = key});
        m_memory += slot->second->Memory();
    } else {
        m_entries.splice(m_entries.end(), m_entries, slot->second);
    }
    return slot->second;
}

void FragmentTable::Remove(Entries::iterator entry) {
    m_memory -= entry->Memory();
    m_index.erase(entry->key);
    m_entries.erase(entry);
}

void FragmentTable::Assemble(const IpFragmentEntry& entry, ByteView linkHeader) {
    m_datagram = entry.ipHeader;
    for (const auto& [offset, bytes] : entry.ranges) Append(m_datagram, bytes);
    PutField16(m_datagram, HeaderField::kIpFragmentWord, IpHeader::kDontFragment);
    FinishIpHeader(m_datagram);

    m_whole = entry.verdict;
    m_whole.transportChecksum = ChecksumVerdict::Unchecked;  // the sum of the first fragment alone says nothing
    m_whole.linkHeader = linkHeader;
    m_whole.datagram = m_datagram;
}

}  // namespace ql
