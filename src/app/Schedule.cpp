#include "app/Schedule.h"

#include "core/Options.h"

namespace ql {

Schedule::Schedule(const Options& options) : m_options(options) {}

Schedule::Minute Schedule::MinuteOf(const std::tm& time) {
    constexpr int kMinutesPerHour = 60;
    return {time.tm_year, time.tm_yday, time.tm_hour * kMinutesPerHour + time.tm_min};
}

bool Schedule::AutoRefreshTick() {
    const Duration now = Clock::Monotonic();
    if (now - m_lastRefresh < std::chrono::seconds(m_options.autoRefreshSeconds)) return false;
    m_lastRefresh = now;
    return true;
}

bool Schedule::IsSwitchDue() {
    if (!m_options.switchEnabled) return false;
    const std::tm now = LocalTime(Clock::Now());
    const unsigned daysSinceMonday = std::chrono::weekday(static_cast<unsigned>(now.tm_wday)).iso_encoding() - 1;
    const Minute minute = MinuteOf(now);
    if (!(m_options.switchOnDays >> daysSinceMonday & 1) || minute.ofDay != m_options.switchAtMinute) return false;
    return std::exchange(m_servedMinute, minute) != std::optional(minute);
}

}  // namespace ql
