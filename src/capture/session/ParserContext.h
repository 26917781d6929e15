// What parsers and their sessions need of the rest of the program. All of it outlives the parsers.
#pragma once

#include "core/Ids.h"
#include "core/Trace.h"
#include "platform/Clock.h"
#include "platform/Prefetch.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace ql {

class Action;
class ActionSink;
class CEventTable;
class ConnectionBlocker;
class CRegProfile;
class CStationTable;
class CTextTable;
class NoticeSink;
class Options;
class SessionLogFolder;
class ViolationSink;
struct TcpSessionCounters;

/// One object for all the parsers.
struct ParserContext {
    const CRegProfile& settings;
    const Options& options;
    const CEventTable& events;

    SessionLogFolder& logs;
    CStationTable& clients;
    CStationTable& servers;
    CTextTable& userNames;
    CTextTable& miscTexts;

    ActionSink& actions;
    ActionSink& virusCheck;  ///< takes the alert of a message that is to be scanned, and passes it on itself
    ViolationSink& violations;
    NoticeSink& notices;
    ConnectionBlocker& blocker;
    TcpSessionCounters& tcpCounters;

    /// The action of the overload alert, when the rules have one.
    std::function<std::shared_ptr<const Action>()> overloadAction{};

    /// When all open sessions together hold more bytes than this, the oldest are closed. With the analyzer's pool and
    /// the tables, the program then stays within about 512 MiB.
    int64_t memoryLimit = 448 << 20;

    // What the parsers keep in common. Every packet of every worker reads the memory in use, and each new session
    // takes a number: on lines of their own, so that the one does not drive the other out of the other cores' caches.
    alignas(kCacheLine) std::atomic<int64_t> memoryInUse{0};
    alignas(kCacheLine) std::atomic<SessionId> nextSessionId{1};
    TraceThrottle logFailures{};
    /// Sessions closed before their end to keep within the memory limit, since the program started.
    std::atomic<uint64_t> closedForMemory{0};
    std::atomic<Duration> closedForMemoryTold{Duration::min()};  ///< when the user last heard of them
};

}  // namespace ql
