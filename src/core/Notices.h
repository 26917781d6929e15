// How worker threads reach the application and the user: small typed notices that own their data.
#pragma once

#include <string>
#include <variant>

#include "core/Records.h"
#include "platform/Clock.h"

namespace ql {

namespace notice {

struct MessageBox {
    enum class Severity { Information, Warning, Error };
    Severity severity = Severity::Information;
    std::string text;
    std::string detail;
    bool always = false;  ///< also while nobody is logged on
    bool fatal = false;   ///< tracing stops, and the program ends after the box
};

/// A station used a protocol for the first time.
struct NewStation {
    bool isServer = false;
    StationId station = kNoStation;
    SessionType protocol{};
    Seconds time = 0;
    MacAddress mac{};
    bool isFirstProtocol = false;  ///< no protocol of the station was told before: the station is new
};

struct Beep {};

/// A listed session began, or is listed again.
struct SessionStarted {
    SessionViewItem item;
};

struct SessionEnded {
    SessionId sessionId = 0;
};

/// The answer to SessionCommand::Show.
struct SessionShown {
    SessionId sessionId = 0;
    LogId logId = kNoLog;
};

/// The answer to SessionCommand::Show from a session that holds data which its log file lacks.
struct SessionDataDump {
    SessionId sessionId = 0;
    LogId logId = kNoLog;
    uint64_t fileEnd = 0;
    ByteBuffer entries;  ///< each {u32 log record type, u32 length, bytes}
};

struct SessionCommandFailed {
    SessionId sessionId = 0;
    SessionCommand command{};
    bool noSuchSession = false;
};

/// Every adapter is a file, and all of them have been read.
struct CaptureEnded {};

/// Another start of the program asks for the window.
struct Activate {};

/// A signal came, or a test run is over: the program is to end without a question.
struct CloseRequested {};

/// The active session in the content pane is due to be read again.
struct RefreshActiveSession {};

/// The time of the scheduled workspace switch has come.
struct WorkspaceSwitchDue {};

/// A request of the console client that concerns the window: log on, lock, forced log-off.
struct ConsoleRequest {
    uint32_t code = 0;  ///< an ActivationCode
    std::string name;   ///< the user that it names, or empty
};

}  // namespace notice

using Notice =
    std::variant<notice::MessageBox, notice::NewStation, notice::Beep, notice::SessionStarted, notice::SessionEnded,
                 notice::SessionShown, notice::SessionDataDump, notice::SessionCommandFailed, notice::CaptureEnded,
                 notice::Activate, notice::CloseRequested, notice::RefreshActiveSession, notice::WorkspaceSwitchDue,
                 notice::ConsoleRequest>;

class NoticeSink {
public:
    virtual ~NoticeSink() = default;

    /// Only queues, so any thread may call it, under any lock.
    virtual void Post(Notice notice) = 0;
};

}  // namespace ql
