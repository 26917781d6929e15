// The fixed records that cross threads and layers, and in part reach files.
#pragma once

#include "core/Ids.h"
#include "core/ProtocolNames.h"
#include "core/Violations.h"
#include "platform/Address.h"
#include "platform/Bytes.h"

namespace ql {

enum class NewsKind : int32_t { Session = 0, Posting = 1, IncomingArticle = 2 };

/// One logged or blocked session, as the session trees are told of it. What a type does not fill stays 0.
struct EventRecord {
    SessionType sessionType{};
    StationId client = 0;
    StationId server = 0;  ///< HTTP: the host of a full URL, when the request had one
    TextId user = 0;       ///< the login user or the sender
    TextId recipient = 0;  ///< FTP and Telnet: the second user value
    TextId newsgroup = 0;
    TextId title = 0;  ///< the subject or the page title
    int32_t startTime = 0;
    EventId eventId = 0;
    int32_t lastTime = 0;
    StationId connectedServer = 0;  ///< HTTP: the proxy, when `server` is the host of a full URL
    TextId url = 0;
    NewsKind newsKind{};
    int32_t serviceOrActivity = 0;  ///< type Other: the service id; else 1 for the log of a whole protocol session
    int32_t hasAttachment = 0;
    LogId logId = 0;        ///< -1 none; in the Blocks store only a mark
    TextId clientUser = 0;  ///< who is logged on at the client, -1 none
    TextId hostName = 0;    ///< HTTP: the server as requested

    bool operator==(const EventRecord&) const = default;
};
static_assert(sizeof(EventRecord) == 72 && offsetof(EventRecord, logId) == 60);

/// A URL as session logs keep it.
struct [[gnu::packed]] UrlRecord {
    TextId scheme = 0;
    int32_t host = 0;  ///< a server station id or a miscellaneous text id; the log record's type says which
    TextId path = 0;
    uint16_t port = 0;
};
static_assert(sizeof(UrlRecord) == 14);

enum class IgnoreMode : uint16_t { Never = 0, ForSource = 1, ForDestination = 2, Both = 3 };

/// One low-level security violation. A detector fills what its kind uses.
struct [[gnu::packed]] SecViolRecord {
    ViolationKind kind{};
    IgnoreMode ignoreMode{};
    Ipv4Address targetIp;
    uint16_t targetPort = 0;
    uint16_t sourcePort = 0;
    Ipv4Address sourceIp;
    uint32_t packetCount = 0;
    uint32_t byteCount = 0;
    StationId targetStation = 0;  ///< in the server table
    StationId sourceStation = 0;  ///< in the client table
    MacAddress mac;
    uint32_t firstTime = 0;  ///< 0 when posted; the violation list sets it
    uint32_t lastTime = 0;
};
static_assert(sizeof(SecViolRecord) == 46);

/// One row of the active sessions.
struct SessionViewItem {
    StationId clientStation = 0;
    StationId serverStation = 0;
    Ipv4Address clientIp;
    Ipv4Address serverIp;
    MacAddress clientMac;
    MacAddress serverMac;
    BigEndian16 clientPort;
    BigEndian16 serverPort;
    SessionId sessionId = 0;
    uint32_t bytes = 0;
    uint32_t startTime = 0;
    uint32_t lastActivity = 0;
    ServiceId serviceId = 0;
    SessionType sessionType{};
    ServiceId otherServiceId = 0;  ///< the service id for the type Other, else 0
    uint32_t isTcp = 0;
};
static_assert(sizeof(SessionViewItem) == 64);

/// What the user can ask of an open session.
enum class SessionCommand : int32_t { Kill = 0, Show = 1, Log = 4 };

}  // namespace ql
