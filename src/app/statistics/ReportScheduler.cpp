#include "app/statistics/ReportScheduler.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <csignal>

#include "app/startup/SingleInstance.h"
#include "app/statistics/ReportLinks.h"
#include "core/Format.h"
#include "core/Trace.h"
#include "core/Workspace.h"
#include "platform/Process.h"
#include "store/statistics/StatDatabase.h"

namespace ql {
namespace {

constexpr int kMinutesPerDay = 24 * 60;
/// The settings are read again this often, so that a changed schedule counts without a new start.
constexpr Duration kSettingsPoll = 30s;
constexpr Duration kFilePoll = 500ms;
/// How long a snapshot of the loader and a report of the report program may take.
constexpr Duration kSnapshotPatience = 10min;
constexpr Duration kReportPatience = 10min;

volatile std::sig_atomic_t g_stopRequested = 0;

/// False when the parent has ended or we are asked to end.
bool Sleep(const Descriptor& parent, Duration time) {
    pollfd wait{parent.Number(), POLLIN, 0};
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time).count();
    const int ready = poll(&wait, 1, static_cast<int>(std::max<int64_t>(milliseconds, 0)));
    return g_stopRequested == 0 && !(ready > 0 && wait.revents != 0);
}

std::string FileTime(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[32]{};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M", &local);
    return text;
}

class Scheduler {
public:
    Scheduler(const Home& home, const Descriptor& parent)
        : m_home(home), m_parent(parent), m_settings(home.SettingsFile()) {}

    int Run() {
        std::time_t last = std::time(nullptr);
        while (g_stopRequested == 0) {
            try {
                m_settings.Reload();
            } catch (const Error& error) {
                TraceReport(TraceLevel::Warning, "scheduler - %s\r\n", error.what());
            }
            const ReportSchedule schedule = ReadSchedule(m_settings, m_home);
            const std::optional<std::time_t> due = NextDue(schedule, last);
            const std::time_t now = std::time(nullptr);
            if (due && *due <= now) {
                last = *due;
                MakeReport(schedule, *due);
                continue;
            }
            const Duration wait =
                due ? std::min<Duration>(std::chrono::seconds(*due - now), kSettingsPoll) : kSettingsPoll;
            if (!Sleep(m_parent, wait)) break;
        }
        return 0;
    }

private:
    void MakeReport(const ReportSchedule& schedule, std::time_t due) {
        const uint16_t number = ++m_number;
        const Path folder = Workspace(GetDataFolder(m_settings, m_home)).StatisticsFolder();
        const Path snapshot = ReportLinks::ScheduledSnapshot(folder, number);
        std::error_code failed;
        std::filesystem::remove(snapshot, failed);
        if (failed) return Fail(Format("cannot delete the stale snapshot %s: %s", snapshot, failed.message()));
        if (!SingleInstance::Send(
                m_home, {.code = ActivationCode::Snapshot, .argument = static_cast<uint32_t>(number) << 16})) {
            return Fail(Format("the program did not take the request for the snapshot %s", snapshot));
        }
        const Duration deadline = Clock::Monotonic() + kSnapshotPatience;
        while (!std::filesystem::exists(snapshot, failed)) {
            if (Clock::Monotonic() >= deadline) return Fail(Format("the snapshot %s did not come in time", snapshot));
            if (!Sleep(m_parent, kFilePoll)) return;
        }
        if (!MakePrivateFolder(schedule.folder)) {
            return Fail(Format("cannot make the report folder %s: %s", schedule.folder, ErrorText()));
        }
        const Path report = schedule.folder / Format("Report-%s-%04X.html", FileTime(due), number);
        ReportRequest request{.snapshot = snapshot,
                              .statistics = folder / kStatDatabaseName,
                              .shownTime = ReporterTimeText(due),
                              .output = report};
        ProgramCall call{.program = HelperProgram(kReporterName), .arguments = ReporterArgumentsOf(request)};
        call.environment.push_back("QT_QPA_PLATFORM=offscreen");
        try {
            const ProgramResult result = RunProgram(call, kReportPatience);
            if (!result.Succeeded()) {
                return Fail(Format("the report program failed with status %d: %s", result.status, result.output));
            }
        } catch (const Error& error) {
            return Fail(error.what());
        }
        TraceWrite("scheduler - the report %s is written from %s.\r\n", report, snapshot);
    }

    void Fail(const std::string& what) { TraceReport(TraceLevel::Error, "scheduler - %s\r\n", what); }

    const Home& m_home;
    const Descriptor& m_parent;
    CRegProfile m_settings;
    uint16_t m_number = 0;
};

}  // namespace

ReportSchedule ReadSchedule(const CRegProfile& settings, const Home& home) {
    ReportSchedule schedule;
    schedule.days = static_cast<uint8_t>(settings.GetInt(kScheduleSection, "Days", ReportSchedule::kEveryDay) &
                                         ReportSchedule::kEveryDay);
    schedule.minute = std::clamp(settings.GetInt(kScheduleSection, "Minute", schedule.minute), 0, kMinutesPerDay - 1);
    const std::string folder = settings.GetString(kScheduleSection, "Folder");
    schedule.folder = folder.empty() ? home.DefaultWorkspace().parent_path() / "reports" : Path(folder);
    return schedule;
}

bool WriteSchedule(CRegProfile& settings, const ReportSchedule& schedule) {
    return settings.Write({{std::string(kScheduleSection), "Days", int64_t{schedule.days}},
                           {std::string(kScheduleSection), "Minute", int64_t{schedule.minute}},
                           {std::string(kScheduleSection), "Folder", schedule.folder.string()}});
}

std::optional<std::time_t> NextDue(const ReportSchedule& schedule, std::time_t after) {
    if ((schedule.days & ReportSchedule::kEveryDay) == 0) return std::nullopt;
    std::tm day{};
    localtime_r(&after, &day);
    for (int ahead = 0; ahead <= 8; ++ahead) {
        std::tm candidate = day;
        candidate.tm_mday += ahead;
        candidate.tm_hour = schedule.minute / 60;
        candidate.tm_min = schedule.minute % 60;
        candidate.tm_sec = 0;
        candidate.tm_isdst = -1;
        const std::time_t when = std::mktime(&candidate);
        // mktime has set the weekday of the normalised date.
        const int bit = (candidate.tm_wday + 6) % 7;
        if (when > after && (schedule.days & (1 << bit)) != 0) return when;
    }
    return std::nullopt;
}

std::optional<SchedulerArguments> ParseSchedulerArguments(std::span<char*> arguments) {
    if (arguments.size() != 1) return std::nullopt;
    std::string_view text = arguments[0];
    if (!text.starts_with("-QZ")) return std::nullopt;
    text.remove_prefix(3);
    SchedulerArguments parsed;
    if (text.starts_with('s')) {
        parsed.automaticStart = true;
        text.remove_prefix(1);
    }
    if (std::from_chars(text.data(), text.data() + text.size(), parsed.parent).ptr != text.data() + text.size() ||
        parsed.parent <= 0) {
        return std::nullopt;
    }
    return parsed;
}

int RunScheduler(const Home& home, std::span<char*> arguments) {
    const auto given = ParseSchedulerArguments(arguments);
    if (!given) throw Error("usage: scheduler -QZ[s]PARENT-PID");
    std::signal(SIGTERM, [](int) { g_stopRequested = 1; });
    std::signal(SIGINT, [](int) { g_stopRequested = 1; });
    const Descriptor parent(static_cast<int>(syscall(SYS_pidfd_open, given->parent, 0)));
    if (!parent) throw Error("scheduler: no process " + std::to_string(given->parent));
    const CTraceLog trace(home.TraceFile(), "scheduler");
    TraceWrite("scheduler - started for process %d.\r\n", given->parent);
    return Scheduler(home, parent).Run();
}

}  // namespace ql
