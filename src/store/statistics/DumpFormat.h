// The records of the statistics dump file: what the program appends and the loader reads, byte for byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

#include "platform/Address.h"
#include "platform/Bytes.h"

namespace ql {

enum class DumpType : int32_t {
    Time = 1,
    ClientStation = 2,
    ServerStation = 3,
    UserName = 4,
    MiscText = 5,
    LoggedSession = 6,
    TrafficValue = 7,
    SnapshotTarget = 8,
    BlockedConnection = 9,
    EventName = 10,
    ProtocolName = 12,
    Violation = 13,
    AllClientsFollow = 21,
    AllServersFollow = 22,
    StationCountersReset = 23,
    UserCountersRestart = 24,
};

/// The kind of row that a traffic value counts.
enum class TrafficRowKind : uint8_t { Client = 0, Server = 1, DomainUser = 2, RemoteAccessUser = 3 };

/// The station id of the row that sums a table's small stations.
inline constexpr int32_t kOtherStationsRow = -1;

struct [[gnu::packed]] DumpRecordHeader {
    int32_t type = 0;
    int32_t length = 0;
};
static_assert(sizeof(DumpRecordHeader) == 8);

struct [[gnu::packed]] TimeRecord {
    uint32_t time = 0;
    int32_t frameCount = 0;  ///< 0 when the record only marks a time
    char localTime[50]{};
};
static_assert(sizeof(TimeRecord) == 58);

struct [[gnu::packed]] StationRecord {
    int32_t id = 0;
    Ipv4Address ip;
    MacAddress mac;
    char name[64]{};
};
static_assert(sizeof(StationRecord) == 78);

struct [[gnu::packed]] UserRecord {
    int32_t id = 0;
    char name[60]{};
};
static_assert(sizeof(UserRecord) == 64);

/// Misc texts and protocol names.
struct [[gnu::packed]] TextRecord {
    int32_t id = 0;
    char text[255]{};
};
static_assert(sizeof(TextRecord) == 259);

/// A logged session, its fields indexed like those of the session trees' records.
struct [[gnu::packed]] SessionRecord {
    int32_t fields[15]{};
};
static_assert(sizeof(SessionRecord) == 60);

namespace SessionField {
inline constexpr size_t kTreeCode = 0, kClient = 1, kServer = 2, kUser = 3, kSecondUser = 4, kGroup = 5, kTitle = 6,
                        kStart = 7, kEvent = 8, kLast = 9, kConnectedServer = 10, kUrl = 11, kClientUser = 12,
                        kService = 13, kHostName = 14;
}

struct [[gnu::packed]] TrafficRecord {
    int32_t continuity = 0;
    uint32_t time = 0;
    TrafficRowKind kind{};
    int32_t id = 0;
    uint8_t protocol = 0;  ///< the protocol code × 2, as the protocol names' ids
    float value = 0;       ///< a running total
    int32_t spare = 0;
};
static_assert(sizeof(TrafficRecord) == 22);

struct [[gnu::packed]] BlockRecord {
    int32_t server = 0;
    int32_t client = 0;
    int32_t event = 0;
    int32_t start = 0;
    int32_t hasLog = 0;
    int32_t url = 0;
    int32_t hostName = 0;
    int32_t clientUser = 0;
};
static_assert(sizeof(BlockRecord) == 32);

struct [[gnu::packed]] EventNameRecord {
    int32_t id = 0;
    int32_t type = 0;
    char name[255]{};
};
static_assert(sizeof(EventNameRecord) == 263);

struct [[gnu::packed]] ViolationRecord {
    uint32_t firstTime = 0;
    uint32_t lastTime = 0;
    char kindName[60]{};
    char comment[255]{};
};
static_assert(sizeof(ViolationRecord) == 323);

/// Copies at most `limit` characters and a NUL into a fixed field.
template <size_t N>
void CopyField(char (&field)[N], std::string_view text, size_t limit = N - 1) {
    const size_t length = std::min({text.size(), limit, N - 1});
    std::copy_n(text.data(), length, field);
    std::fill(field + length, field + N, '\0');
}

/// The text of a fixed field, up to its NUL.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, std::find(field, field + N, '\0'));
}

TimeRecord FillTimeRecord(std::time_t time, int32_t frameCount);

/// One batch of records, built in memory and appended as a whole.
class DumpBatch {
public:
    template <class Payload>
    void Add(DumpType type, const Payload& payload) {
        AddRaw(type, BytesOf(payload));
    }
    void AddMarker(DumpType type) { AddRaw(type, {}); }
    /// The target of a snapshot, with its NUL.
    void AddPath(std::string_view path);

    const ByteBuffer& Bytes() const { return m_bytes; }
    bool IsEmpty() const { return m_bytes.empty(); }
    size_t RecordCount() const { return m_records; }

private:
    void AddRaw(DumpType type, ByteView payload);

    ByteBuffer m_bytes;
    size_t m_records = 0;
};

}  // namespace ql
