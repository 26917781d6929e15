#include "store/tables/OtherServicesTable.h"

#include "store/tables/TableFormat.h"
#include "store/tables/Traffic.h"

namespace ql {
namespace {

constexpr std::string_view kMagic = "QZServiceTable";
constexpr uint32_t kVersion = 3;
constexpr int32_t kEntrySize = 14;
constexpr uint16_t kChangedBit = 0x8000;  // of a stored key word; no part of the key
constexpr int32_t kOldEmptyHead = 255;

}  // namespace

OtherServiceKey OtherServiceKey::OfService(ServiceId service, uint8_t ipProtocol) {
    return {static_cast<uint32_t>(service), static_cast<uint16_t>(kIsServiceId | ipProtocol)};
}

OtherServiceKey OtherServiceKey::OfPort(uint16_t serverPort, uint8_t ipProtocol) {
    const uint32_t networkOrder = __builtin_bswap16(serverPort);
    return {networkOrder << 16 | networkOrder, ipProtocol};
}

uint32_t ServiceKeyToFlags(uint16_t keyWord) {
    return (keyWord & 0xFFU) | (keyWord & OtherServiceKey::kIsServiceId ? 1U << 30 : 0) |
           (keyWord & OtherServiceKey::kIsProtocolCode ? 1U << 29 : 0);
}

COtherServicesTable::Entry& COtherServicesTable::Content::FindOrAdd(OtherServiceKey service) {
    service.keyWord &= ~kChangedBit;
    const auto [found, isNew] = index.try_emplace(service.Packed(), entries.size());
    if (isNew) {
        Grow();
        entries.push_back({.values = {service}});
    }
    return entries[found->second];
}

void COtherServicesTable::Content::Grow() {
    // One entry is always kept free.
    while (entries.size() + 1 >= capacity) capacity = kGrowthStep * ((capacity + 1) / kGrowthStep + 1);
}

void COtherServicesTable::AddBytes(OtherServiceKey service, double bytes) {
    const std::lock_guard lock(m_mutex);
    Entry& entry = m_content.FindOrAdd(service);
    entry.values.bytes += bytes;
    entry.revision = m_revision.Next();
    m_content.total += bytes;
}

double COtherServicesTable::GetTotal() const {
    const std::lock_guard lock(m_mutex);
    return m_content.total;
}

RevisionNumber COtherServicesTable::Revision() const {
    const std::lock_guard lock(m_mutex);
    return m_revision.Current();
}

Changes<OtherServiceRow> COtherServicesTable::ChangesSince(RevisionNumber seen) const {
    const std::lock_guard lock(m_mutex);
    return m_revision.Collect<OtherServiceRow>(seen, m_content.entries);
}

ByteBuffer COtherServicesTable::Save() const {
    const std::lock_guard lock(m_mutex);
    std::vector<uint8_t> buckets;
    for (const Entry& entry : m_content.entries) buckets.push_back(static_cast<uint8_t>(entry.values.service.key));
    const auto chains = BucketChains::Link(buckets, kEntrySize);

    ByteBuffer file;
    ByteWriter out(file);
    WriteHeading(out, kMagic, kVersion);
    out.U32LE(Saturate32(m_content.capacity));
    out.U32LE(Saturate32(buckets.size() * kEntrySize));
    out.Write(static_cast<float>(m_content.total));
    for (auto next = chains.next.begin(); const Entry& entry : m_content.entries) {
        out.U32LE(entry.values.service.key);
        out.U16LE(entry.values.service.keyWord);
        out.Write(static_cast<float>(entry.values.bytes));
        out.I32LE(*next++);
    }
    out.Write(chains.heads);
    return file;
}

bool COtherServicesTable::Load(ByteView file) {
    ByteReader in(file);
    if (ReadHeading(in, kMagic) < kVersion) return false;
    const size_t capacity = in.U32LE();
    const size_t used = in.U32LE();
    Content loaded;
    {
        const std::lock_guard lock(m_mutex);
        loaded.capacity = std::max(m_content.capacity, capacity);
    }
    loaded.total = ReadAmount(in);
    ByteReader entries(in.Bytes(used));
    BucketChains chains;
    chains.heads = in.Read<decltype(chains.heads)>();
    if (in.Overrun() || used % kEntrySize != 0) return false;

    while (!entries.AtEnd()) {
        Entry& entry = loaded.FindOrAdd({.key = entries.U32LE(), .keyWord = entries.U16LE()});
        entry.values.bytes += ReadAmount(entries);
        chains.next.push_back(entries.I32LE());
    }
    std::ranges::replace(chains.heads, kOldEmptyHead, BucketChains::kEnd);
    if (!chains.IsValid(kEntrySize)) return false;
    Replace(std::move(loaded));
    return true;
}

void COtherServicesTable::Clear() {
    Replace({});
}

void COtherServicesTable::Replace(Content content) {
    const std::lock_guard lock(m_mutex);
    m_content = std::move(content);
    m_revision.Restart();
}

}  // namespace ql
