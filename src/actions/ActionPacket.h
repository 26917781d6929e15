// The record of one alert: whoever detects something fills one and posts it to an ActionSink.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/Ids.h"
#include "core/Records.h"
#include "platform/Address.h"
#include "platform/Clock.h"

namespace ql {

class Action;
using ActionPtr = std::shared_ptr<const Action>;

enum class AlertClass : uint8_t { Event = 0, SuspiciousActivity = 1, System = 2 };

// Each value is also the SpecId of the alert's predefined action.
enum class SystemAlert : uint16_t { NewStation = 1, NetworkOverload = 2, LowDiskSpace = 3, OutdatedContent = 4 };

// A posted news article is outbound, one that was read is inbound.
enum class AlertDirection : int16_t { Unknown = -1, Outbound = 1, Inbound = 2 };

// What the content views can render of the session's log.
enum class ContentKind : uint16_t { MailMessage = 1, NewsArticle = 2, WebPage = 4, ImapMail = 8, None = 0x8000 };

// 1 January 1980, local time: the time of a packet that nobody has dated.
Seconds UndatedAlertTime();

// A plain value. A session keeps one for its whole life and posts a copy for each match; alerts that no event
// raised come from the For... functions.
struct ActionPacket {
    static constexpr EventId kLoggedByUser = 0;
    static constexpr StationId kNotLookedUp = 0;  // readers then find the station by its addresses
    static constexpr uint32_t kNotChecked = 0xFFFFFFFF;

    // Dated now. A caller adds what is special to its alert: `suffix`, `serverMac`.
    static ActionPacket ForSystemAlert(SystemAlert alert, ActionPtr action);
    static ActionPacket ForOutdatedContent(ActionPtr action, std::string_view database, Seconds lastUpdate);
    static ActionPacket ForViolation(const SecViolRecord& violation, ActionPtr action);

    bool HasEvent() const { return eventId != kNoEvent; }
    uint32_t Duration() const;  // seconds, so far while the session is open; 0 when there is no session

    std::optional<LogId> SessionLog() const;

    // Who talks to whom.
    bool needsFill = true;  // cleared by a session's first full fill; later fills only refresh `endTime`
    MacAddress clientMac{};
    MacAddress serverMac{};
    Ipv4Address clientIp{};
    Ipv4Address serverIp{};
    uint16_t clientPort = 0;
    uint16_t serverPort = 0;
    StationId clientStationId = kNotLookedUp;
    StationId serverStationId = kNotLookedUp;
    StationId realServerId = 0;  // the server behind a proxy; 0 without a proxy
    TextId ntUserId = 0;
    SessionType sessionType{};
    ServiceId serviceId = 0;
    std::string serviceName;
    Seconds startTime = UndatedAlertTime();
    Seconds endTime = startTime;
    uint32_t clientBytes = 0;
    uint32_t serverBytes = 0;

    // What was said. User, sender and recipient are ids of the user table, other texts of the miscellaneous one.
    TextId titleId = 0;
    TextId userId = 0;
    TextId senderId = 0;
    TextId recipientId = 0;
    TextId newsgroupId = 0;
    TextId urlSchemeId = 0;  // 0: the session has no URL
    StationId urlHostId = 0;
    TextId urlPathId = 0;
    uint16_t urlPort = 0;
    TextId hostNameId = 0;  // the host as the client asked for it
    std::string fullUrl;    // empty: built from the fields above when needed
    std::array<uint32_t, 2> urlCategories{};
    std::string virusName;  // or the overlong attachment name
    uint32_t contentFlags = kNotChecked;
    uint32_t contentDetail = kNotChecked;
    AlertDirection direction = AlertDirection::Unknown;
    ContentKind contentKind = ContentKind::None;
    bool truncated = false;
    bool hiddenContent = false;  // the content must not leave the system

    // Why it is an alert.
    EventId eventId = kNoEvent;
    AlertClass alertClass = AlertClass::Event;
    std::optional<SystemAlert> systemAlert;
    std::string outdatedDatabase;
    std::string prefix;  // put around the main text of a notification
    std::string suffix;

    // What is to be done.
    ActionPtr action;
    EventRecord record{};
    uint8_t recordCode = 0;        // the merge flags that travel with `record` to the session trees
    bool blockedTree = false;      // file `record` under the blocked sessions
    bool runKinds = false;         // notify: run every kind of `action`
    bool finished = false;         // the session has ended and its log is closed
    bool matchedByDriver = false;  // there is no session, hence no log
};

// Where alerts are posted, from any thread.
class ActionSink {
public:
    virtual ~ActionSink() = default;
    // Never waits. False when the alert was dropped because a flood has filled the queue.
    virtual bool AddAction(ActionPacket packet) = 0;
};

}  // namespace ql
