#include "core/RecordChain.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

namespace ql {

int32_t ChainIndex::GetNext(int32_t& entry) const {
    if (!IsEntry(entry)) return kNone;
    const Entry& current = At(entry);
    entry = current.next;
    return current.dataOffset;
}

void ChainIndex::Append(int32_t dataOffset) {
    Insert(kNone, dataOffset);
}

bool ChainIndex::InsertBefore(int32_t entry, int32_t dataOffset) {
    if (!IsLinked(entry)) return false;
    Insert(entry, dataOffset);
    return true;
}

void ChainIndex::Insert(int32_t next, int32_t dataOffset) {
    const int32_t entry = UsedBytes();
    const int32_t previous = LinkBefore(next);
    m_entries.push_back({dataOffset, next, previous});
    LinkAfter(previous) = entry;
    LinkBefore(next) = entry;
}

bool ChainIndex::Remove(int32_t entry) {
    if (!IsLinked(entry)) return false;
    const Entry removed = At(entry);
    LinkAfter(removed.previous) = removed.next;
    LinkBefore(removed.next) = removed.previous;
    return true;
}

bool ChainIndex::IsEntry(int32_t entry) const {
    return entry >= 0 && entry < UsedBytes() && entry % kEntrySize == 0;
}

bool ChainIndex::IsLinked(int32_t entry) const {
    if (!IsEntry(entry)) return false;
    const int32_t previous = At(entry).previous;
    return entry == m_first || (IsEntry(previous) && At(previous).next == entry);
}

// An entry has only one back link, so a walk that agrees with all of them cannot loop.
bool ChainIndex::IsWellLinked() const {
    int32_t previous = kNone;
    for (int32_t entry = m_first; entry != kNone; entry = At(entry).next) {
        if (!IsEntry(entry) || At(entry).previous != previous || At(entry).dataOffset < 0) return false;
        previous = entry;
    }
    return previous == m_last;
}

void ChainIndex::Save(ByteWriter& out) const {
    out.I32LE(UsedBytes() / kEntrySize + 1);  // the capacity always leaves room for one more
    out.I32LE(UsedBytes());
    out.I32LE(m_first);
    out.I32LE(m_last);
    for (const Entry& entry : m_entries) out.Write(entry);
    out.Zeros(kEntrySize);
}

bool ChainIndex::Load(ByteReader& in) {
    ChainIndex loaded;
    const size_t capacity = in.U32LE();
    const size_t used = in.U32LE();
    loaded.m_first = in.I32LE();
    loaded.m_last = in.I32LE();
    ByteReader entries(in.Bytes(capacity * kEntrySize));
    if (in.Overrun() || used > entries.Remaining() || used > INT32_MAX || used % kEntrySize != 0) return false;

    loaded.m_entries.resize(used / kEntrySize);
    for (Entry& entry : loaded.m_entries) entry = entries.Read<Entry>();
    if (!loaded.IsWellLinked()) return false;
    *this = std::move(loaded);
    return true;
}

void CRecordChain::Append(const ChainRecord& record) {
    m_index.Append(static_cast<int32_t>(m_data.size()));
    const ByteView tail = record.tail.first(std::min(record.tail.size(), m_tailSize));
    ByteWriter out(m_data);
    out.I32LE(record.id);
    out.TerminatedText(record.name.substr(0, record.name.find('\0')));
    out.Bytes(tail);
    out.Zeros(m_tailSize - tail.size());
}

std::vector<ChainRecord> CRecordChain::Records() const {
    std::vector<ChainRecord> records;
    ReadRecords(records);
    return records;
}

bool CRecordChain::ReadRecords(std::vector<ChainRecord>& records) const {
    size_t total = 0;  // records that overlap could make a small file cost a lot
    for (int32_t entry = m_index.First(); entry != ChainIndex::kNone;) {
        ByteReader in(m_data);
        const size_t start = m_index.GetNext(entry);
        in.Seek(start);
        const ChainRecord record{.id = in.I32LE(), .name = in.TerminatedText(), .tail = in.Bytes(m_tailSize)};
        if (in.Overrun() || (total += in.Position() - start) > m_data.size()) return false;
        records.push_back(record);
    }
    return true;
}

void CRecordChain::Save(ByteWriter& out) const {
    m_index.Save(out);
    out.U32LE(static_cast<uint32_t>(m_data.size()));  // capacity
    out.U32LE(static_cast<uint32_t>(m_data.size()));  // bytes in use
    out.Bytes(m_data);
}

bool CRecordChain::Load(ByteReader& in) {
    CRecordChain loaded(m_tailSize);
    if (!loaded.m_index.Load(in)) return false;
    const size_t capacity = in.U32LE();
    const size_t used = in.U32LE();
    const ByteView data = in.Bytes(capacity);
    if (in.Overrun() || used > capacity) return false;

    loaded.m_data = ToBuffer(data.first(used));
    if (std::vector<ChainRecord> records; !loaded.ReadRecords(records)) return false;
    *this = std::move(loaded);
    return true;
}

}  // namespace ql
