#include "rules/EffeTim.h"

#include "platform/Clock.h"

namespace ql {
namespace {

constexpr int kDaysPerWeek = 7;
constexpr Seconds kSecondsPerMinute = 60;

constexpr int DayBefore(int day) {
    return (day + kDaysPerWeek - 1) % kDaysPerWeek;
}

}  // namespace

WeekMinute WeekMinute::Now() {
    thread_local Seconds cachedMinute = -1;
    thread_local WeekMinute cached;

    const Seconds now = Clock::Now();
    if (now / kSecondsPerMinute != cachedMinute) {
        const std::tm local = LocalTime(now);
        cachedMinute = now / kSecondsPerMinute;
        cached.day = static_cast<uint16_t>(DayBefore(local.tm_wday));  // the calendar counts from Sunday
        cached.minute = static_cast<uint16_t>(local.tm_hour * CEffeTim::kMinutesPerHour + local.tm_min);
    }
    return cached;
}

bool CEffeTim::IsActive(WeekMinute now) const {
    const auto startsOn = [this](int day) { return (weekDays >> day & 1) != 0; };
    if (startMinute <= endMinute) return startsOn(now.day) && now.minute >= startMinute && now.minute <= endMinute;
    if (now.minute >= startMinute) return startsOn(now.day);
    return now.minute <= endMinute && startsOn(DayBefore(now.day));
}

}  // namespace ql
