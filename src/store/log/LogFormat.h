// The bytes of a session log file: a fixed header, then records {type, length, data} back to back.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/Ids.h"
#include "platform/Address.h"
#include "platform/Bytes.h"

namespace ql {

/// The high half names the group, the low half the member. Texts have no terminator.
enum class LogRecordType : uint32_t {
    None = 0,
    ChildLink = 1,  ///< the child's log id

    ClientData = 0x00650065,
    ServerData = 0x00650066,
    ClientOtherData = 0x00660065,
    ServerOtherData = 0x00660066,
    ClientMessage = 0x00670065,  ///< the text of a mail message, article or page
    ServerMessage = 0x00670066,

    TcpAddresses = 0x00680000,  ///< SessionAddressBlock
    UdpAddresses = 0x00690000,  ///< SessionAddressBlock
    UserName = 0x00710001,      ///< text

    AlertSessionType = 0x00780001,    ///< u32; opens the alert, and the header's index points to it
    AlertServiceId = 0x00780002,      ///< u32
    AlertTitle = 0x00780003,          ///< text
    AlertUser = 0x00780004,           ///< text
    AlertEventId = 0x00780005,        ///< i32
    AlertUrlScheme = 0x00780006,      ///< text
    AlertUrlHost = 0x00780007,        ///< text
    AlertUrlPath = 0x00780008,        ///< text
    AlertUrlPort = 0x00780009,        ///< u16
    AlertRealServer = 0x0078000A,     ///< text
    AlertStartTime = 0x0078000B,      ///< u32
    AlertEndTime = 0x0078000C,        ///< u32
    AlertContentFlags = 0x0078000D,   ///< u32
    AlertContentDetail = 0x0078000E,  ///< u32
    AlertServerName = 0x0078000F,     ///< text
    AlertClientName = 0x00780010,     ///< text
    AlertDirection = 0x00780011,      ///< i16
    AlertRecipient = 0x00780012,      ///< text
    AlertNewsgroup = 0x00780013,      ///< text
    AlertUrlByStation = 0x00780014,   ///< UrlRecord whose host is a server station
    AlertContentKind = 0x00780015,    ///< u16
    AlertTruncated = 0x00780016,      ///< u32
    AlertHostName = 0x00780017,       ///< text
    AlertUrlByHostName = 0x00780019,  ///< UrlRecord whose host is a text

    ArchiveWorkspaceId = 0x00820001,    ///< i32
    ArchiveInstallation = 0x00820002,   ///< u32
    ArchiveServiceName = 0x00820003,    ///< text
    ArchiveAddresses = 0x00820004,      ///< SessionAddressBlock
    ArchiveEventName = 0x00820005,      ///< text
    ArchiveBlocked = 0x00820008,        ///< u32 1; opens a file made for an alert that blocks and archives
    ArchiveNtUser = 0x00820009,         ///< text
    ArchiveUrlCategories = 0x0082000A,  ///< two u32, low first
};

enum class LogRecordGroup : uint16_t {
    Link = 0,
    Data = 0x65,
    OtherData = 0x66,
    Message = 0x67,
    TcpAddresses = 0x68,
    UdpAddresses = 0x69,
    User = 0x71,
    Alert = 0x78,
    Archive = 0x82,
};

constexpr LogRecordGroup GroupOf(LogRecordType type) {
    return static_cast<LogRecordGroup>(static_cast<uint32_t>(type) >> 16);
}

/// Whether the record holds bytes that one side of the session sent.
constexpr bool IsContent(LogRecordType type) {
    return GroupOf(type) >= LogRecordGroup::Data && GroupOf(type) <= LogRecordGroup::Message;
}

constexpr bool IsFromClient(LogRecordType type) {
    return type == LogRecordType::ClientData || type == LogRecordType::ClientOtherData ||
           type == LogRecordType::ClientMessage;
}

/// Bits of SessionFileHeader::flags; the first three are also the requests of SessionFile::Crypt.
namespace LogFlag {
inline constexpr uint32_t kSigned = 1;
inline constexpr uint32_t kEnciphered = 2;
inline constexpr uint32_t kHiddenContent = 4;
inline constexpr uint32_t kDeletionPutOff = 8;  ///< the file goes with its last child
}  // namespace LogFlag

inline constexpr size_t kAlertIndexSlot = 5;
inline constexpr uint32_t kUnsetIndexEntry = 0xFFFFFFFF;

#pragma pack(push, 1)

struct SessionFileHeader {
    static constexpr uint16_t kIndexSlots = 20;
    static constexpr std::array<char, 10> kMagic{'V', 'a', 'n', 't', 'r', 'e', 'l', '1', '.', '3'};

    std::array<char, 10> magic = kMagic;
    std::array<uint8_t, 10> unused1{};
    uint32_t version = 3;
    uint16_t headerLength = 169;
    uint8_t unused2 = 0;
    LogId fileId = kNoLog;
    LogId parentId = kNoLog;  ///< none for a root file
    uint32_t parentSize = 0;  ///< of the parent file when this one was made
    uint32_t childrenCreated = 0;
    uint32_t childrenDeleted = 0;
    uint32_t flags = 0;
    std::array<uint8_t, 16> digest{};
    uint16_t indexSlots = kIndexSlots;
    uint32_t index[kIndexSlots]{};
    std::array<uint8_t, 20> unused3{};
};
static_assert(sizeof(SessionFileHeader) == 169);

struct LogRecordHeader {
    LogRecordType type = LogRecordType::None;
    uint32_t length = 0;
};
static_assert(sizeof(LogRecordHeader) == 8);

/// One side's station as it was known when the log was written; CStationTable::GetLogName makes it.
struct LoggedStationName {
    std::array<char, 64> name{};  ///< without a terminator when full
    uint32_t resolved = 0;
    uint32_t shownByMac = 0;

    std::string_view Name() const {
        const std::string_view field(name.data(), name.size());
        return field.substr(0, field.find('\0'));
    }
};

struct SessionAddressBlock {
    MacAddress clientMac{};
    MacAddress serverMac{};
    Ipv4Address clientIp{};
    Ipv4Address serverIp{};
    BigEndian16 clientPort{};
    BigEndian16 serverPort{};
    LoggedStationName client;
    LoggedStationName server;
};
static_assert(sizeof(SessionAddressBlock) == 168);

#pragma pack(pop)

}  // namespace ql
