// Cuts the bytes of the statistics dump file into batches: a snapshot opens with its target, a frame with a time
// header that carries a frame count, and each runs to the next opener or to the end.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "store/statistics/DumpFormat.h"

namespace ql {

struct DumpRecord {
    DumpType type{};
    ByteView payload;
};

enum class BatchKind { Frame, Snapshot, Loose };

struct DumpBatchView {
    BatchKind kind = BatchKind::Loose;  ///< Loose: records before the first opener, which nothing can use
    std::vector<DumpRecord> records;
    size_t begin = 0;  ///< the offset of its first record
    size_t end = 0;    ///< the offset after its last record
    ByteView bytes;    ///< all of its records
};

struct DumpDamage {
    size_t offset = 0;
    std::string what;
};

struct ParsedDump {
    std::vector<DumpBatchView> batches;
    std::vector<DumpDamage> damage;  ///< records that were skipped or cut off
    size_t used = 0;                 ///< bytes up to the end of the last whole record
};

/// A payload longer than this is damage: no record of the format comes near it.
inline constexpr int32_t kMaxDumpPayload = 4096;

/// Unknown types are skipped by their length. A header with an impossible length, or a record cut short at the end,
/// ends the reading there; everything after it is damage.
ParsedDump ParseDump(ByteView bytes);

/// The payload as its record, when it has the record's size.
template <class Payload>
std::optional<Payload> PayloadAs(const DumpRecord& record) {
    if (record.payload.size() != sizeof(Payload)) return std::nullopt;
    Payload payload;
    std::memcpy(static_cast<void*>(&payload), record.payload.data(), sizeof payload);
    return payload;
}

/// The text of a type-8 record, up to its NUL.
std::string SnapshotTargetOf(const DumpRecord& record);

}  // namespace ql
