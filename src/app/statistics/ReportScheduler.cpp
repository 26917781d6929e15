/*
 * Makes reports at scheduled times and after workspace switches, on a single thread. Run reads the
 * settings, sends the switch flags when they differ from those last taken, and then either makes
 * the report that is due or waits for at most kSettingsPoll. A scheduled report asks the program
 * for a numbered snapshot and polls for its file; a report on a switch starts from a message on
 * the scheduler's own socket, which names the snapshot. Both end in WriteReport, which runs the
 * report program. A failed report is traced and the loop goes on; the end of the parent or a stop
 * signal breaks the waits.
 */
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
#include "platform/Clock.h"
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

constexpr Duration kPeerPatience = 2s;
constexpr size_t kMaxPath = 4096;

volatile std::sig_atomic_t g_stopRequested = 0;

Path SwitchedSocket(const Home& home) {
    return home.RuntimeFolder() / "KTA_WorkSpace_Switched";
}

/// What ended a wait.
enum class Woken { TimeUp, Readable, Ended };

/// Waits until the monotonic time `end` for the parent to end, for a request to end, or for `other` (none when
/// negative) to become readable.
Woken WaitUntil(const Descriptor& parent, Duration end, int other = -1) {
    // A signal makes poll return -1, which comes round to this test. `end` is a point in time, so
    // the repeat does not lengthen the wait.
    while (g_stopRequested == 0) {
        pollfd waits[2] = {{parent.Number(), POLLIN, 0}, {other, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::Monotonic()).count();
        // A time already past becomes 0, since a negative timeout would make poll wait without
        // limit. A negative descriptor is skipped by poll, which is how `other` is left out.
        const int ready = poll(waits, 2, static_cast<int>(std::max<int64_t>(left, 0)));
        // The parent's descriptor becomes readable when that process ends. It is tested first, so
        // the end wins over a message that waits as well.
        if (ready > 0 && waits[0].revents != 0) return Woken::Ended;
        if (ready > 0 && waits[1].revents != 0) return Woken::Readable;
        if (ready == 0) return Woken::TimeUp;
    }
    return Woken::Ended;
}

/// False when the parent has ended or we are asked to end.
bool Sleep(const Descriptor& parent, Duration time) {
    return WaitUntil(parent, Clock::Monotonic() + time) == Woken::TimeUp;
}

std::string FileTime(std::time_t time) {
    return FormatLocalTime(time, "%Y%m%d-%H%M");
}

// Holds the home and the parent's descriptor by reference, so both must outlive it. While a report
// is being made the socket is not served, and switch messages wait there until Run waits again.
class Scheduler {
public:
    Scheduler(const Home& home, const Descriptor& parent, int parentId)
        : m_home(home),
          m_parent(parent),
          m_parentId(parentId),
          m_settings(home.SettingsFile()),
          m_switched(Socket::ListenLocal(SwitchedSocket(home))) {}

    int Run() {
        // Times that passed before the scheduler started are not made up for.
        std::time_t last = std::time(nullptr);
        while (g_stopRequested == 0) {
            try {
                m_settings.Reload();
            } catch (const Error& error) {
                TraceReport(TraceLevel::Warning, "scheduler - %s\r\n", error.what());
            }
            const ReportSchedule schedule = ReadSchedule(m_settings, m_home);
            SendSwitchFlags(schedule.onSwitch);
            const std::optional<std::time_t> due = NextDue(schedule, last);
            const std::time_t now = std::time(nullptr);
            if (due && *due <= now) {
                // Set before the attempt, so a report that fails is not tried again. It takes the
                // due time, not the current one: if 06:00 has passed on two chosen days meanwhile,
                // both reports are made, one after the other.
                last = *due;
                MakeReport(schedule, *due);
                continue;
            }
            // A report due in 10 s gives a wait of 10 s, one due in an hour a wait of 30 s, after
            // which the settings are read again.
            const Duration wait =
                due ? std::min<Duration>(std::chrono::seconds(*due - now), kSettingsPoll) : kSettingsPoll;
            if (!Wait(wait, schedule)) break;
        }
        return 0;
    }

private:
    /// Like Sleep, and meanwhile serves the switches that the program tells of.
    bool Wait(Duration time, const ReportSchedule& schedule) {
        // Fixed once, so serving a switch does not extend the wait.
        const Duration end = Clock::Monotonic() + time;
        for (;;) {
            switch (WaitUntil(m_parent, end, m_switched.Number())) {
                case Woken::TimeUp:
                    return true;
                case Woken::Ended:
                    return false;
                case Woken::Readable:
                    OnSwitched(schedule);
                    break;
            }
        }
    }

    /// Sent whenever the choice changes, so that the program takes a snapshot before each switch and tells of it.
    void SendSwitchFlags(bool onSwitch) {
        // Before the first success the optional is empty and equals neither choice, so "off" is
        // sent too. A failed send leaves it as it was, and the next round of Run tries again.
        if (m_sentOnSwitch == onSwitch) return;
        const uint32_t flags = kNoSnapshotRequest | (onSwitch ? kSignalSwitched | kSnapshotBeforeSwitch : 0);
        if (SingleInstance::Send(m_home, {.code = ActivationCode::Snapshot, .argument = flags})) {
            m_sentOnSwitch = onSwitch;
        } else {
            Fail("the program did not take the switch flags");
        }
    }

    void OnSwitched(const ReportSchedule& schedule) {
        std::optional<Activation> message;
        try {
            std::optional<Socket> peer = m_switched.AcceptOwnUser({});
            if (!peer) return;
            if (peer->PeerProcess() != m_parentId) {
                return Fail(Format("a switch message of process %d, which is not our program, was ignored",
                                   peer->PeerProcess()));
            }
            message = ReadLinkMessage(*peer, kPeerPatience, {});
        } catch (const Error& error) {
            // A connection that breaks is one message lost, not the end of the schedule.
            return Fail(std::string("a switch message was lost: ") + error.what());
        }
        if (!message || message->data.size() > kMaxPath) return Fail("a torn switch message was ignored");
        // The data is the bare path; empty data means that there is no snapshot.
        const Path snapshot(std::string(AsText(message->data)));
        TraceWrite("scheduler - the workspace has switched; its snapshot is %s.\r\n",
                   snapshot.empty() ? "missing" : snapshot.string());
        if (!schedule.onSwitch) return;
        if (snapshot.empty()) return Fail("no report of the workspace left: no snapshot was taken before the switch");
        const std::time_t now = std::time(nullptr);
        WriteReport(schedule, snapshot, now, Format("Switch-%s", FileTime(now)));
    }

    void MakeReport(const ReportSchedule& schedule, std::time_t due) {
        // Counts from 1 in each run and wraps from 65535 to 0, so a file with this number may be
        // left from before. It must go first, because the loop below takes the mere existence of
        // the file as the answer.
        const uint16_t number = ++m_number;
        const Path folder = Workspace(GetDataFolder(m_settings, m_home)).StatisticsFolder();
        const Path snapshot = ReportLinks::ScheduledSnapshot(folder, number);
        std::error_code failed;
        std::filesystem::remove(snapshot, failed);
        if (failed) return Fail(Format("cannot delete the stale snapshot %s: %s", snapshot, failed.message()));
        // Number 3 gives the argument 0x30000: the lower half stays zero, so kNoSnapshotRequest is
        // not set.
        if (!SingleInstance::Send(m_home, {.code = ActivationCode::Snapshot,
                                           .argument = static_cast<uint32_t>(number) << kSnapshotNumberShift})) {
            return Fail(Format("the program did not take the request for the snapshot %s", snapshot));
        }
        const Duration deadline = Clock::Monotonic() + kSnapshotPatience;
        while (!std::filesystem::exists(snapshot, failed)) {
            if (Clock::Monotonic() >= deadline) return Fail(Format("the snapshot %s did not come in time", snapshot));
            // The parent has ended or a signal came; Run meets the same condition in its own test
            // or wait.
            if (!Sleep(m_parent, kFilePoll)) return;
        }
        WriteReport(schedule, snapshot, due, Format("Report-%s-%04X", FileTime(due), number));
    }

    /// Has the report program write the reports of the snapshot and the statistics beside it.
    void WriteReport(const ReportSchedule& schedule, const Path& snapshot, std::time_t shown, const std::string& name) {
        if (!MakePrivateFolder(schedule.folder)) {
            return Fail(Format("cannot make the report folder %s: %s", schedule.folder, ErrorText()));
        }
        const Path report = schedule.folder / (name + ".html");
        // The statistics are taken from the snapshot's own folder, not from the current settings,
        // which may name another workspace after a switch.
        ReportRequest request{.snapshot = snapshot,
                              .statistics = snapshot.parent_path() / kStatDatabaseName,
                              .shownTime = ReporterTimeText(shown),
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
    const int m_parentId;
    CRegProfile m_settings;
    const Socket m_switched;
    std::optional<bool> m_sentOnSwitch;
    uint16_t m_number = 0;
};

}  // namespace

ReportSchedule ReadSchedule(const CRegProfile& settings, const Home& home) {
    ReportSchedule schedule;
    // Bits beyond the seven days are dropped. 0 is kept: it means no scheduled report, while
    // reports on a switch still work.
    schedule.days = static_cast<uint8_t>(settings.GetInt(kScheduleSection, "Days", ReportSchedule::kEveryDay) &
                                         ReportSchedule::kEveryDay);
    // A value out of range moves to the nearest end: 1500 becomes 1439, which is 23:59.
    schedule.minute = std::clamp(settings.GetInt(kScheduleSection, "Minute", schedule.minute), 0, kMinutesPerDay - 1);
    const std::string folder = settings.GetString(kScheduleSection, "Folder");
    schedule.folder = folder.empty() ? home.DefaultWorkspace().parent_path() / "reports" : Path(folder);
    schedule.onSwitch = settings.GetInt(kScheduleSection, "ReportOnSwitch", 0) != 0;
    return schedule;
}

// A schedule that was read without a folder holds the default path, so writing it back stores that
// path as an explicit setting.
bool WriteSchedule(CRegProfile& settings, const ReportSchedule& schedule) {
    return settings.Write({{std::string(kScheduleSection), "Days", int64_t{schedule.days}},
                           {std::string(kScheduleSection), "Minute", int64_t{schedule.minute}},
                           {std::string(kScheduleSection), "Folder", schedule.folder.string()},
                           {std::string(kScheduleSection), "ReportOnSwitch", int64_t{schedule.onSwitch}}});
}

std::optional<std::time_t> NextDue(const ReportSchedule& schedule, std::time_t after) {
    if ((schedule.days & ReportSchedule::kEveryDay) == 0) return std::nullopt;
    std::tm day{};
    localtime_r(&after, &day);
    // With a single day chosen the answer can lie 7 days ahead: for Mondays at 06:00 and `after`
    // at exactly Monday 06:00:00, ahead 0 is not later than `after`, and ahead 7 gives the result.
    for (int ahead = 0; ahead <= 8; ++ahead) {
        std::tm candidate = day;
        candidate.tm_mday += ahead;
        candidate.tm_hour = schedule.minute / 60;
        candidate.tm_min = schedule.minute % 60;
        candidate.tm_sec = 0;
        // Lets mktime find out whether daylight saving time holds on the candidate's date; the
        // value copied from `after` could put the time off by an hour.
        candidate.tm_isdst = -1;
        const std::time_t when = std::mktime(&candidate);
        // mktime has set the weekday of the normalised date.
        const int bit = (candidate.tm_wday + 6) % 7;
        // tm_wday has Sunday as 0 and the mask has Monday as bit 0: Monday gives (1 + 6) % 7 = 0,
        // Sunday (0 + 6) % 7 = 6.
        if (when > after && (schedule.days & (1 << bit)) != 0) return when;
    }
    return std::nullopt;
}

bool SendWorkspaceSwitched(const Home& home, const Path& snapshot) {
    try {
        const Socket scheduler = Socket::ConnectLocal(SwitchedSocket(home));
        const std::string path = snapshot.string();
        // No answer is read, so true says that the message was sent, not that a report will
        // follow.
        scheduler.Send(LinkMessage({.code = ActivationCode::Snapshot, .data = ByteBuffer(path.begin(), path.end())}),
                       kPeerPatience);
        return true;
    } catch (const Error&) {
        return false;
    }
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
    // Characters left after the number reject the argument. Without digits, or with a number too
    // large for an int, from_chars leaves `parent` at 0, which the second test rejects. "-QZs1234"
    // gives an automatic start and the parent 1234.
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
    // The descriptor stands for this very process, so a later one that gets the same id is not
    // taken for the parent.
    const Descriptor parent(static_cast<int>(syscall(SYS_pidfd_open, given->parent, 0)));
    if (!parent) throw Error("scheduler: no process " + std::to_string(given->parent));
    const CTraceLog trace(home.TraceFile(), "scheduler");
    TraceWrite("scheduler - started for process %d.\r\n", given->parent);
    return Scheduler(home, parent, given->parent).Run();
}

}  // namespace ql
