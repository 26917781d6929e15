// The effective time: the days and the daily window in which an event or a filter is in force.
#pragma once

#include <cstdint>

namespace ql {

/// A minute of the week, in local time.
struct WeekMinute {
    uint16_t day = 0;     ///< Monday is 0
    uint16_t minute = 0;  ///< since midnight

    /// Cheap: the calendar is asked once a minute.
    static WeekMinute Now();
};

/// Always, unless told otherwise. Both ends count, and a window past midnight belongs to the day on which it starts.
struct CEffeTim {
    static constexpr uint8_t kEveryDay = 0x7F;
    static constexpr uint16_t kMinutesPerHour = 60;
    static constexpr uint16_t kLastMinute = 24 * kMinutesPerHour - 1;

    uint8_t weekDays = kEveryDay;  ///< bit 0 is Monday
    uint16_t startMinute = 0;
    uint16_t endMinute = kLastMinute;

    bool IsActive(WeekMinute now) const;
    bool IsAlways() const { return *this == CEffeTim{}; }
    bool operator==(const CEffeTim&) const = default;
};

}  // namespace ql
