// The codes that the rules database stores for conditions, ways of blocking, parameters and events.
#pragma once

#include <cstdint>

#include "core/Ids.h"

namespace ql {

/// The id of a row that has not been written yet.
inline constexpr int32_t kUnsavedId = -1;

/// What a rule looks for (column QZRuleTypeID). A session class maps the codes that it knows to its operations.
enum class Condition : int32_t {
    SessionEnd = 1,  ///< any session that carried data
    ServerText = 5,  ///< a phrase sent to the server
    Text = 6,
    Bytes = 7,
    RequestReply = 8,
    LongRequest = 9,
    AnyString = 10,  ///< a wildcard pattern
    User = 20,
    File = 21,  ///< FTP: a file's name; HTTP: its extension
    LoginFailure = 22,
    From = 30,
    Recipient = 31,  ///< news: the newsgroup
    Subject = 32,
    Body = 33,
    MessageSize = 34,
    Encrypted = 35,
    ForeignPort = 50,
    SiteCommand = 51,
    ActiveContent = 60,
    Rating = 61,
    UrlCategory = 62,
    PageText = 63,
    Title = 64,
    UrlHost = 65,
    UploadSize = 66,
    TransferSize = 67,
    ForgedSender = 70,
    Duration = 80,
    DnsAnyQuery = 90,
    Group = 100,
};

/// How a match is blocked (column AllowBlock). All but None and BySession are the driver's work.
enum class BlockKind : int32_t {
    None = 0,
    SmtpSize = 5,
    HttpSize = 6,
    UrlCategory = 10,
    ActiveContent = 11,
    UrlRating = 12,
    ProxyText = 20,
    Connection = 30,
    OtherConnection = 31,  ///< treated as Connection
    BySession = 40,
};

/// The bits of column QZSessionTypeID: the sessions that a rule applies to.
namespace SessionTypeMask {
inline constexpr uint32_t kProtocolSession = 1;
inline constexpr uint32_t kMessage = 2;  ///< a mail message or a news posting
inline constexpr uint32_t kArticleRead = 4;
inline constexpr uint32_t kAll = 0xFFFFFFF;
}  // namespace SessionTypeMask

/// Which columns of a RuleParameters row count.
enum class ParamType : uint8_t {
    Text = 1,           ///< String; Number1 not 0: match case; Number2 1: whole word
    Numbers = 3,        ///< Number1, Number2
    Rating = 4,         ///< Message: a rating list
    Categories = 6,     ///< Number1, Number2: the category masks
    ActiveContent = 7,  ///< Number1, Number2: the content masks
    Bytes = 10,         ///< Message: upper-case hexadecimal digits; Number1: offset and directions
    RequestReply = 11,  ///< String, Message, Number1
    LongRequest = 12,   ///< Number2; String too when Number1 is not 0
    ProxyHost = 13,     ///< Number1: the scheme; String: the host's ending
    Number = 14,        ///< Number1
};

/// The editor's list in which an event stands (column Type).
enum class EventType : uint8_t { None = 0, Intrusion = 1, General = 2, Url = 4, ActiveContent = 8 };

/// The events that the program raises itself. They have no rows.
namespace BuiltInEvent {
inline constexpr EventId kUserIntervention = 0;
inline constexpr EventId kVirus = 1;
inline constexpr EventId kActiveMail = 2;
inline constexpr EventId kDoom = 3;
inline constexpr EventId kQuake = 4;
inline constexpr EventId kLongAttachmentName = 5;
}  // namespace BuiltInEvent

/// The SpecIds of the predefined actions of the built-in events that have one.
namespace BuiltInActionSpec {
inline constexpr int32_t kVirus = 5;
inline constexpr int32_t kActiveMail = 6;
inline constexpr int32_t kLongAttachmentName = 7;
}  // namespace BuiltInActionSpec

constexpr bool IsBuiltInEvent(EventId id) {
    return id >= BuiltInEvent::kUserIntervention && id <= BuiltInEvent::kLongAttachmentName;
}

}  // namespace ql
