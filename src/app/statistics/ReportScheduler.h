// The report scheduler: a program of its own that, on the chosen days at the chosen time, asks the main program for a
// numbered snapshot, waits for the loader to write it, and has the report program write the reports into a file. It
// needs no display and ends with the program that started it.
#pragma once

#include <ctime>
#include <optional>
#include <span>

#include "core/Home.h"
#include "core/Settings.h"

namespace ql {

struct ReportSchedule {
    static constexpr uint8_t kEveryDay = 0x7F;

    uint8_t days = kEveryDay;  ///< bit 0 Monday ... bit 6 Sunday
    int minute = 6 * 60;       ///< of the day, local time
    Path folder;               ///< where the report files go
    /// Also a report of the workspace left at each workspace switch, from the snapshot taken before it.
    bool onSwitch = false;
};

inline constexpr std::string_view kScheduleSection = "Scheduler";

ReportSchedule ReadSchedule(const CRegProfile& settings, const Home& home);
bool WriteSchedule(CRegProfile& settings, const ReportSchedule& schedule);

/// The first scheduled minute after `after`, in local time; nothing when no day is chosen.
std::optional<std::time_t> NextDue(const ReportSchedule& schedule, std::time_t after);

struct SchedulerArguments {
    bool automaticStart = false;
    int parent = 0;
};
/// "-QZ" or "-QZs" joined to the parent's process id.
std::optional<SchedulerArguments> ParseSchedulerArguments(std::span<char*> arguments);

/// Tells the running scheduler of a finished workspace switch ("KTA_WorkSpace_Switched" on its socket), naming the
/// snapshot taken before it or nothing. False when no scheduler listens.
bool SendWorkspaceSwitched(const Home& home, const Path& snapshot);

/// Serves the schedule until the parent ends or a signal asks it to end.
int RunScheduler(const Home& home, std::span<char*> arguments);

}  // namespace ql
