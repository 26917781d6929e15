// When the periodic work's timed steps are due.
#pragma once

#include <optional>

#include "platform/Clock.h"

namespace ql {

class Options;

class Schedule {
public:
    explicit Schedule(const Options& options);

    /// True once in every "AutoRefreshTime" seconds.
    bool AutoRefreshTick();
    /// True once on each chosen day, in the chosen minute, also in the minute that the program started in.
    bool IsSwitchDue();

private:
    struct Minute {
        int year = 0;
        int day = 0;
        int ofDay = 0;
        bool operator==(const Minute&) const = default;
    };
    static Minute MinuteOf(const std::tm& time);

    const Options& m_options;
    Duration m_lastRefresh = Clock::Monotonic();
    std::optional<Minute> m_servedMinute;
};

}  // namespace ql
