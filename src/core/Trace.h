// The trace log: one plain-text file that all threads, and all programs of one home, append to.
#pragma once

#include <atomic>
#include <memory>

#include "core/Format.h"
#include "platform/Clock.h"
#include "platform/File.h"

namespace ql {

enum class TraceLevel { Repeat, Message, Warning, Error, Fatal };

struct TraceSettings {
    bool compress = true;
    TraceLevel severity = TraceLevel::Repeat;
};

/// While it lives, the Trace functions write to its file; without one they write nothing.
class CTraceLog {
public:
    /// Throws Error for a file that it may not append to, such as a link in its place.
    CTraceLog(const Path& file, std::string programName, TraceSettings settings = {});
    ~CTraceLog();

private:
    std::string m_programName;
};

void TraceWriteList(std::string_view format, FormatArguments arguments);
void TraceReportList(TraceLevel level, std::string_view format, FormatArguments arguments);

/// Appends one line, whatever the settings. Control characters inside it become blanks, so that captured text
/// forges no line; a missing line end is added.
template <class... Arguments>
void TraceWrite(std::string_view format, const Arguments&... arguments) {
    TraceWriteList(format, {FormatArgument(arguments)...});
}

/// Appends a line unless its level is filtered out; one to three lines that keep repeating are only counted.
template <class... Arguments>
void TraceReport(TraceLevel level, std::string_view format, const Arguments&... arguments) {
    TraceReportList(level, format, {FormatArgument(arguments)...});
}

void TraceHexDump(ByteView bytes);

/// Keeps a failure that traffic can repeat at will from filling the log: `if (m_throttle.Allow()) TraceWrite(...)`.
class TraceThrottle {
public:
    explicit TraceThrottle(Duration interval = 60s) : m_interval(interval) {}

    bool Allow() {
        const Duration now = Clock::Monotonic();
        Duration next = m_next.load(std::memory_order_relaxed);
        return now >= next && m_next.compare_exchange_strong(next, now + m_interval);
    }

private:
    Duration m_interval;
    std::atomic<Duration> m_next{};
};

}  // namespace ql
