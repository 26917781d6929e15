// Measures the captured bytes per second over windows of ten seconds.
#pragma once

#include <mutex>

#include "platform/Clock.h"

namespace ql {

// Locks itself.
class ThroughputMeter {
public:
    void Restart() {
        const std::lock_guard lock(m_mutex);
        m_bytes = m_rate = 0;
        m_windowStart = Clock::Monotonic();
    }

    void Add(uint64_t bytes) {
        const std::lock_guard lock(m_mutex);
        m_bytes += bytes;
        CloseFullWindow();
    }

    // Of the last full window.
    uint64_t BytesPerSecond() {
        const std::lock_guard lock(m_mutex);
        CloseFullWindow();
        return m_rate;
    }

private:
    static constexpr Duration kWindow = 10s;

    void CloseFullWindow() {
        const Duration elapsed = Clock::Monotonic() - m_windowStart;
        if (elapsed <= kWindow) return;
        m_rate = m_bytes * Duration(1s).count() / elapsed.count();
        m_bytes = 0;
        m_windowStart += elapsed;
    }

    std::mutex m_mutex;
    uint64_t m_bytes = 0;
    uint64_t m_rate = 0;
    Duration m_windowStart = Clock::Monotonic();
};

}  // namespace ql
