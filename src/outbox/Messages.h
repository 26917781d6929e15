// What the outbox can deliver. Every message owns its texts, which are UTF-8 and already expanded.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Address.h"
#include "platform/Clock.h"

namespace ql {

struct OutgoingMail {
    bool useSmtp = false;  // else the machine's sendmail
    std::string server;    // host or host:port
    std::string sender;
    std::vector<std::string> recipients;
    std::string subject;
    std::string text;
};

// Whether the text is exactly one address, without a display name or anything that could be taken for an option.
bool IsPlainMailAddress(std::string_view text);

// Whether the text is a host name or a dotted address, and nothing else.
bool IsHostName(std::string_view text);

struct FaxMessage {
    std::string number;
    std::string recipient;
    std::string subject;
    std::string text;
};

enum class SerialFraming : int8_t { EightNone = -1, SevenOdd = 0, SevenEven = 1 };

struct PagerMessage {
    bool tap = false;  // else the digits of the text are dialled as tones
    std::string accessNumber;
    std::string password;
    std::string pagerId;
    std::string text;
    std::string modemInit;
    std::string modemDial;
    std::string modemHang;
    int port = 0;  // serial port from 1; 0 is the outbox's modem device
    int baud = 0;
    SerialFraming framing = SerialFraming::EightNone;
    size_t maxBlock = 0;  // 0: as much as one block holds
    std::chrono::seconds delay{};
    std::string terminator;
};

enum class FirewallFilter : uint8_t { Source = 1, Destination = 2, Either = 3, Connection = 4 };
enum class FirewallVerdict : uint8_t { Drop = 0, Reject = 1, LogOnly = 2 };

struct FirewallMessage {
    std::string server;
    uint16_t sshPort = 0;  // 0: ssh's default
    FirewallFilter filter = FirewallFilter::Source;
    std::optional<Ipv4Address> host;   // none: any
    std::optional<Ipv4Address> host2;  // these three only for a Connection
    uint8_t protocol = 0;              // 0: any
    uint16_t port = 0;                 // 0: any
    FirewallVerdict verdict = FirewallVerdict::Drop;
    bool log = false;
    std::chrono::seconds expiration{};  // 0: never
};

enum class RouterDirection : uint8_t { Out = 1, In = 2 };

struct RouterMessage {
    std::string router;  // host or host:port
    std::string user;
    std::string password;
    std::string enablePassword;
    std::string interface;
    std::string protocol;
    std::optional<Ipv4Address> source;  // none: any
    std::optional<Ipv4Address> target;
    uint16_t port = 0;  // 0: any
    RouterDirection direction = RouterDirection::In;
    bool block = true;
    bool log = false;
};

struct SyslogMessage {
    std::string host;  // host or host:port
    uint8_t code = 0;  // facility and priority
    Seconds time = 0;
    std::string text;
};

struct TrapMessage {
    std::string host;  // host or host:port
    std::string text;
};

// A pop-up message for a Windows workstation.
struct StationMessage {
    std::string target;
    std::string text;
    std::string configuredTarget;  // both as the action stores them, for the trace log
    std::string configuredText;
};

}  // namespace ql
