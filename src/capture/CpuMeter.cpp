#include "capture/CpuMeter.h"

#include <utility>

#include "platform/Bytes.h"

namespace ql {
namespace {

constexpr Duration kPublishPeriod = 50ms;

}  // namespace

void CpuMeter::Restart() {
    const std::lock_guard lock(m_mutex);
    m_published = m_measured = {.at = Clock::Monotonic()};
}

void CpuMeter::Publish() {
    const Duration now = Clock::Monotonic();
    const std::lock_guard lock(m_mutex);
    if (now - m_published.at >= kPublishPeriod) m_published = {CurrentThreadTimes(), now};
}

CpuMeter::Load CpuMeter::Measure() {
    const std::lock_guard lock(m_mutex);
    const Sample before = std::exchange(m_measured, {m_published.times, Clock::Monotonic()});
    const Duration elapsed = m_measured.at - before.at;
    if (elapsed < 1s) return {};
    const auto perSecond = [elapsed](Duration used) { return Saturate32(used * Duration(1s).count() / elapsed); };
    return {perSecond(m_measured.times.user - before.times.user),
            perSecond(m_measured.times.kernel - before.times.kernel)};
}

}  // namespace ql
