// Ordered chains of records that are addressed by offsets: the buckets of the station, text and address files.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Bytes.h"

namespace ql {

class ByteReader;
class ByteWriter;

/// The order of a chain. By itself it serves chains whose records lie in a block that their owner shares among them.
class ChainIndex {
public:
    /// An entry is named by its byte offset in the index.
    static constexpr int32_t kNone = -1;

    int32_t First() const { return m_first; }
    /// The data offset of the entry's record, with `entry` moved on; kNone when there is no such entry.
    int32_t GetNext(int32_t& entry) const;

    void Append(int32_t dataOffset);
    bool InsertBefore(int32_t entry, int32_t dataOffset);
    /// Only unlinks: the entry and its record stay readable.
    bool Remove(int32_t entry);

    void Save(ByteWriter& out) const;
    /// False, with the chain unchanged, when a size or a link is wrong. The owner checks the data offsets.
    bool Load(ByteReader& in);

private:
    struct Entry {
        int32_t dataOffset = 0;
        int32_t next = kNone;
        int32_t previous = kNone;
    };
    static constexpr int32_t kEntrySize = sizeof(Entry);

    int32_t UsedBytes() const { return static_cast<int32_t>(m_entries.size()) * kEntrySize; }
    bool IsEntry(int32_t entry) const;
    bool IsLinked(int32_t entry) const;
    bool IsWellLinked() const;
    Entry& At(int32_t entry) { return m_entries[entry / kEntrySize]; }
    const Entry& At(int32_t entry) const { return m_entries[entry / kEntrySize]; }
    int32_t& LinkAfter(int32_t entry) { return entry == kNone ? m_first : At(entry).next; }
    int32_t& LinkBefore(int32_t entry) { return entry == kNone ? m_last : At(entry).previous; }
    void Insert(int32_t next, int32_t dataOffset);

    std::vector<Entry> m_entries;
    int32_t m_first = kNone;
    int32_t m_last = kNone;
};

/// The views point into the chain, and last until it is changed.
struct ChainRecord {
    int32_t id = 0;
    std::string_view name;
    ByteView tail{};
};

/// A chain that owns its records: an id, a name and a tail of fixed size each.
class CRecordChain {
public:
    explicit CRecordChain(size_t tailSize = 0) : m_tailSize(tailSize) {}

    /// The name ends at its first NUL; the tail is cut or filled with zeros to the chain's size.
    void Append(const ChainRecord& record);
    /// In chain order.
    std::vector<ChainRecord> Records() const;

    void Save(ByteWriter& out) const;
    /// False, with the chain unchanged, when anything in it is out of bounds.
    bool Load(ByteReader& in);

private:
    bool ReadRecords(std::vector<ChainRecord>& records) const;

    size_t m_tailSize;
    ChainIndex m_index;
    ByteBuffer m_data;
};

}  // namespace ql
