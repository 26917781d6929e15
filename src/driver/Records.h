// The records with which the rules fill the capture driver's tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/RatingLevels.h"
#include "driver/PortMap.h"
#include "driver/RequestUrl.h"

namespace ql {

struct DRVSERVICE {
    int32_t id = 0;
    IpProtocol protocol = IpProtocol::Tcp;
    std::vector<PortRange> ranges{};
};

/// The object that describes the user's own network; inside and outside are judged by it.
inline constexpr int32_t kMySubnetObjectId = -256;

/// Stands for every station, without being sent.
inline constexpr int32_t kAnyServerObjectId = -1;

enum class DriverObjectKind : uint8_t { Any, Address, Mac, Subnet, Range, Group, Outside, Inside, Not };

struct NetObjectRecord {
    int32_t id = 0;
    DriverObjectKind kind = DriverObjectKind::Any;
    Ipv4Address address{};     // Address, Subnet; the first of a Range
    Ipv4Address maskOrLast{};  // Subnet, Range
    MacAddress mac{};          // Mac
    int32_t excludedId = 0;    // Not
};

enum class DriverMemberKind : uint8_t { Address, Mac, Object };

struct NetGroupRecord {
    int32_t groupId = 0;
    DriverMemberKind kind = DriverMemberKind::Address;
    Ipv4Address address{};
    MacAddress mac{};
    int32_t objectId = 0;
};

/// Sets the ids of events apart from those of filters.
inline constexpr uint32_t kEventFilterBit = 0x80000000;

constexpr uint32_t EventFilterId(int32_t eventId) {
    return static_cast<uint32_t>(eventId) | kEventFilterBit;
}

/// An event asks for its traffic to be parsed; an exclusion keeps traffic out. A record that is neither (the DNS
/// records) asks for parsing and overrides every exclusion.
struct CaptureFilterRecord {
    uint32_t id = 0;
    int32_t clientId = 0;
    int32_t serverId = 0;
    int32_t serviceId = 0;
    bool exclude = false;
    bool active = false;
};

struct FilterState {
    uint32_t id = 0;
    bool active = false;
};

/// The numbers are the rules' block kinds.
enum class BlockerKind : uint16_t {
    SmtpSize = 5,
    HttpSize = 6,
    UrlCategory = 10,
    ActiveContent = 11,
    UrlRating = 12,
    ProxyText = 20,
    Connection = 30,
};

struct BlockerState {
    int32_t eventId = 0;
    BlockerKind kind = BlockerKind::Connection;
    bool active = false;
};

/// Blockers start inactive. One without a server or a service takes it from its event's capture filter.

struct BlockFilterRecord {
    int32_t eventId = 0;
    int32_t clientId = 0;
    int32_t serverId = 0;
    int32_t serviceId = 0;
    bool passThrough = false;
    std::string text{};
};

struct SmtpBlockFilterRecord {
    int32_t eventId = 0;
    int32_t clientId = 0;
    int32_t serverId = 0;
    uint32_t sizeLimit = 0;
    bool passThrough = false;
};

struct HttpBlockFilterRecord {
    int32_t eventId = 0;
    int32_t clientId = 0;
    int32_t serverId = 0;
    int32_t serviceId = 0;
    uint32_t sizeLimit = 0;
    bool passThrough = false;
};

struct UrlBlockFilterRecord {
    int32_t eventId = 0;
    int32_t clientId = 0;
    int32_t serviceId = 0;
    BlockerKind kind = BlockerKind::UrlCategory;  // or ActiveContent, or UrlRating
    uint32_t mask1 = 0;
    uint32_t mask2 = 0;
    bool passThrough = false;
    std::string text{};
    CRatingLevels levels{};  // UrlRating
};

struct TextBlockFilterRecord {
    int32_t eventId = 0;
    int32_t clientId = 0;
    ProxyScheme scheme = ProxyScheme::Http;
    std::string hostEnding{};
    bool passThrough = false;
    std::string text{};
};

/// Keeps resetting a TCP connection that was blocked.
struct DynBlockerRecord {
    Endpoint client{};
    Endpoint server{};
};

struct NetGameMask {
    bool doom = false;
    bool quake = false;

    bool IsEmpty() const { return !doom && !quake; }
};

/// Counted by verdict since tracing started, whether or not the frames were delivered. A TCP session is one SYN+ACK.
struct DriverStatistics {
    uint64_t totalBytes = 0;
    uint64_t bytesToParse = 0;
    uint64_t sessionsToParse = 0;
    uint64_t bytesExcluded = 0;
    uint64_t sessionsExcluded = 0;
    uint64_t bytesStatisticsOnly = 0;
    uint64_t sessionsStatisticsOnly = 0;
};

}  // namespace ql
