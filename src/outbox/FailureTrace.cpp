#include "outbox/FailureTrace.h"

#include "core/Ascii.h"
#include "core/Trace.h"

namespace ql {
namespace {

constexpr Duration kPeriod = 60s;
constexpr size_t kMostLinesPerPeriod = 100;

}  // namespace

void FailureTrace::Flush() {
    const std::lock_guard lock(m_mutex);
    WriteCounts();
}

void FailureTrace::Add(std::string line, bool levelled) {
    const std::lock_guard lock(m_mutex);
    if (Clock::Monotonic() >= m_nextFlush) WriteCounts();

    if (const auto known = m_repeats.find(line); known != m_repeats.end()) {
        ++known->second;
    } else if (m_repeats.size() >= kMostLinesPerPeriod) {
        ++m_unwritten;
    } else {
        levelled ? TraceReport(TraceLevel::Message, "%s", line) : TraceWrite("%s", line);
        m_repeats.emplace(std::move(line), 0);
    }
}

void FailureTrace::WriteCounts() {
    for (const auto& [line, repeats] : m_repeats) {
        if (repeats != 0) TraceWrite("%d more times: %s", repeats, line);
    }
    if (m_unwritten != 0) TraceWrite("%d further failures of actions were not written.", m_unwritten);
    m_repeats.clear();
    m_unwritten = 0;
    m_nextFlush = Clock::Monotonic() + kPeriod;
}

}  // namespace ql
