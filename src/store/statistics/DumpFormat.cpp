#include "store/statistics/DumpFormat.h"

#include "platform/Clock.h"

namespace ql {

TimeRecord FillTimeRecord(std::time_t time, int32_t frameCount) {
    TimeRecord record{.time = static_cast<uint32_t>(time), .frameCount = frameCount, .localTime = {}};
    std::tm local{};
    localtime_r(&time, &local);
    std::strftime(record.localTime, sizeof record.localTime, "%b %d %Y,%H:%M:%S", &local);
    return record;
}

void DumpBatch::AddPath(std::string_view path) {
    ByteBuffer text = ToBuffer(AsBytes(path));
    text.push_back(0);
    AddRaw(DumpType::SnapshotTarget, text);
}

void DumpBatch::AddRaw(DumpType type, ByteView payload) {
    const DumpRecordHeader header{.type = static_cast<int32_t>(type), .length = static_cast<int32_t>(payload.size())};
    Append(m_bytes, BytesOf(header));
    Append(m_bytes, payload);
    ++m_records;
}

}  // namespace ql
