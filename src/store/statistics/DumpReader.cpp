#include "store/statistics/DumpReader.h"

#include <cstring>

#include "platform/ByteReader.h"

namespace ql {
namespace {

bool IsKnown(int32_t type) {
    switch (static_cast<DumpType>(type)) {
        case DumpType::Time:
        case DumpType::ClientStation:
        case DumpType::ServerStation:
        case DumpType::UserName:
        case DumpType::MiscText:
        case DumpType::LoggedSession:
        case DumpType::TrafficValue:
        case DumpType::SnapshotTarget:
        case DumpType::BlockedConnection:
        case DumpType::EventName:
        case DumpType::ProtocolName:
        case DumpType::Violation:
        case DumpType::AllClientsFollow:
        case DumpType::AllServersFollow:
        case DumpType::StationCountersReset:
        case DumpType::UserCountersRestart:
            return true;
    }
    return false;
}

std::optional<BatchKind> OpenerOf(const DumpRecord& record) {
    if (record.type == DumpType::SnapshotTarget) return BatchKind::Snapshot;
    if (record.type != DumpType::Time) return std::nullopt;
    const auto time = PayloadAs<TimeRecord>(record);
    if (time && time->frameCount > 0) return BatchKind::Frame;
    return std::nullopt;
}

}  // namespace

ParsedDump ParseDump(ByteView bytes) {
    ParsedDump parsed;
    ByteReader in(bytes);
    while (!in.AtEnd()) {
        const size_t start = in.Position();
        const auto header = in.Read<DumpRecordHeader>();
        if (in.Overrun()) {
            parsed.damage.push_back({start, "a record header cut short"});
            break;
        }
        if (header.length < 0 || header.length > kMaxDumpPayload) {
            parsed.damage.push_back({start, "a record of impossible length " + std::to_string(header.length)});
            break;
        }
        const ByteView payload = in.Bytes(static_cast<size_t>(header.length));
        if (in.Overrun()) {
            parsed.damage.push_back({start, "a record cut short"});
            break;
        }
        parsed.used = in.Position();
        if (!IsKnown(header.type)) {
            parsed.damage.push_back({start, "a record of unknown type " + std::to_string(header.type)});
            continue;
        }
        const DumpRecord record{.type = static_cast<DumpType>(header.type), .payload = payload};
        if (const auto opener = OpenerOf(record)) {
            parsed.batches.push_back({.kind = *opener, .records = {}, .begin = start, .end = 0, .bytes = {}});
        } else if (parsed.batches.empty()) {
            parsed.batches.push_back({.kind = BatchKind::Loose, .records = {}, .begin = start, .end = 0, .bytes = {}});
        }
        DumpBatchView& batch = parsed.batches.back();
        batch.records.push_back(record);
        batch.end = parsed.used;
        batch.bytes = bytes.subspan(batch.begin, batch.end - batch.begin);
    }
    return parsed;
}

std::string SnapshotTargetOf(const DumpRecord& record) {
    const std::string_view text = AsText(record.payload);
    return std::string(text.substr(0, text.find('\0')));
}

}  // namespace ql
