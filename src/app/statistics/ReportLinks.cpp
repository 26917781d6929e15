#include "app/statistics/ReportLinks.h"

#include "app/statistics/ReportScheduler.h"

#include <unistd.h>

#include <future>

#include "core/Format.h"
#include "core/Trace.h"
#include "platform/Error.h"
#include "store/statistics/StatDatabase.h"

namespace ql {
namespace {

constexpr size_t kSnapshotNoteLimit = 260;
constexpr Duration kSchedulerPoll = 200ms;
constexpr Duration kSchedulerPatience = 2s;

/// A new empty file of that pattern in the temporary folder, so that nobody else can take its name.
Path ReserveTemporary(std::string_view prefix) {
    std::error_code failed;
    Path folder = std::filesystem::temp_directory_path(failed);
    if (failed) folder = "/tmp";
    std::string pattern = (folder / (std::string(prefix) + "XXXXXX.mdb")).string();
    const int descriptor = mkstemps(pattern.data(), 4);
    if (descriptor < 0) throw Error("Cannot make a temporary file in " + folder.string() + ": " + ErrorText());
    close(descriptor);
    return pattern;
}

/// Removes the temporary files unless the report program has taken them over.
class Temporaries {
public:
    void Add(Path path) { m_paths.push_back(std::move(path)); }
    void Release() { m_paths.clear(); }
    ~Temporaries() {
        std::error_code ignored;
        for (const Path& path : m_paths) std::filesystem::remove(path, ignored);
    }

private:
    std::vector<Path> m_paths;
};

void PostError(NoticeSink& notices, std::string text, std::string detail) {
    notices.Post(notice::MessageBox{.severity = notice::MessageBox::Severity::Error,
                                    .text = std::move(text),
                                    .detail = std::move(detail),
                                    .always = false,
                                    .fatal = false});
}

}  // namespace

ReportLinks::ReportLinks(const Home& home, const Workspace& workspace, StatisticsFeed& feed, NoticeSink& notices,
                         bool underAccount, bool automaticStart, Path programs)
    : m_home(home),
      m_workspace(workspace),
      m_feed(feed),
      m_notices(notices),
      m_underAccount(underAccount),
      m_automaticStart(automaticStart),
      m_programs(std::move(programs)) {}

Path ReportLinks::ViewedSnapshot(const Path& statisticsFolder) {
    // Only its file name counts: the text may name any path, and is wrong once the workspace has moved.
    std::string name;
    if (const auto text = ReadFile(statisticsFolder / kSnapshotNoteName)) {
        name = std::string(AsText(*text).substr(0, kSnapshotNoteLimit));
        name = name.substr(0, name.find('\0'));
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
        std::ranges::replace(name, '\\', '/');
        name = Path(name).filename().string();
    }
    if (name.empty() || name == "." || name == "..") name = kDefaultSnapshotName;
    return statisticsFolder / name;
}

Path ReportLinks::ScheduledSnapshot(const Path& statisticsFolder, uint16_t number) {
    return statisticsFolder / Format("Schd%04X.mdb", number);
}

bool ReportLinks::StartQuery() {
    if (m_queryRunning.exchange(true)) return false;
    m_query.Stop();
    m_query = StartThread("query", [this](const std::stop_token& stop) {
        TraceWrite("Query thread started. ID = %x\r\n", gettid());
        try {
            RunQuery(stop);
        } catch (const Error& error) {
            TraceReport(TraceLevel::Error, "Query - %s\r\n", error.what());
            PostError(m_notices, "The query could not be prepared.", error.what());
        }
        TraceWrite("Query thread ended. ID = %d\r\n", gettid());
        m_queryRunning = false;
    });
    return true;
}

void ReportLinks::RunQuery(const std::stop_token& stop) {
    ReportRequest request{
        .shownTime = ReporterTimeText(std::time(nullptr)), .openFirstReport = true, .underAccount = m_underAccount};
    Temporaries temporaries;
    if (m_workspace.IsViewing()) {
        request.snapshot = ViewedSnapshot(m_workspace.StatisticsFolder());
        request.statistics = m_workspace.StatisticsFolder() / kStatDatabaseName;
    } else {
        // What was counted since the last frame belongs in the query, and the loader takes batches in order.
        if (m_feed.WriteStatisticsFrame(std::nullopt) == FrameOutcome::NotNow)
            throw Error("No statistics channel is open, so the statistics cannot be brought up to date.");
        request.deleteAtExit = true;
        request.snapshot = ReserveTemporary("QZS");
        temporaries.Add(request.snapshot);
        request.statistics = ReserveTemporary("QZD");
        temporaries.Add(request.statistics);
        m_feed.TakeSnapshot(request.snapshot, StatisticsFeed::kSnapshotLimit, stop);
        m_feed.CopyStatistics(request.statistics);
    }
    try {
        ql::StartReporter(request, m_programs / kReporterName);
    } catch (const Error& error) {
        throw Error(std::string("Error Loading child process: ") + error.what());
    }
    temporaries.Release();
}

ReportRequest ReportLinks::ReporterRequest() const {
    if (m_workspace.IsViewing()) {
        return {.snapshot = ViewedSnapshot(m_workspace.StatisticsFolder()),
                .statistics = m_workspace.StatisticsFolder() / kStatDatabaseName};
    }
    const std::lock_guard lock(m_mutex);
    return {.snapshot = m_lastSnapshot};
}

void ReportLinks::SetLastSnapshot(const Path& snapshot) {
    const std::lock_guard lock(m_mutex);
    m_lastSnapshot = snapshot;
}

void ReportLinks::StartReporter(ReportRequest request) const {
    if (RaiseRunningReporter(m_home)) return;
    request.underAccount = m_underAccount;
    ql::StartReporter(request, m_programs / kReporterName);
}

bool ReportLinks::StartScheduler() {
    const std::lock_guard starting(m_starting);
    {
        const std::lock_guard lock(m_mutex);
        if (m_link.process || m_workspace.IsViewing()) return false;
        m_link = {};
    }
    m_schedulerThread.Stop();
    // A child dies with the thread that started it: the scheduler's own thread starts it, and lives as long.
    const ProgramCall call{.program = m_programs / kSchedulerName,
                           .arguments = {(m_automaticStart ? "-QZs" : "-QZ") + std::to_string(getpid())}};
    std::promise<std::string> started;
    std::future<std::string> outcome = started.get_future();
    m_schedulerThread = StartThread("scheduler", [this, &call, &started](const std::stop_token& stop) {
        std::optional<ChildProcess> scheduler;
        try {
            scheduler.emplace(call);
        } catch (const Error& error) {
            started.set_value(error.what());
            return;
        }
        {
            const std::lock_guard lock(m_mutex);
            m_link.process = std::move(scheduler);
        }
        started.set_value({});
        TraceWrite("Scheduler thread started. ID = %x\r\n", gettid());
        ServeScheduler(stop);
    });
    const std::string failure = outcome.get();
    if (!failure.empty()) {
        // The link stays idle, so that the command can try again.
        TraceReport(TraceLevel::Error, "CSchedulerLink::Start - %s\r\n", failure);
        PostError(m_notices, "Error Loading child process", failure);
        return false;
    }
    return true;
}

bool ReportLinks::IsSchedulerRunning() const {
    const std::lock_guard lock(m_mutex);
    return m_link.process.has_value();
}

bool ReportLinks::OnSchedulerRequest(int sender, uint32_t argument) {
    const std::lock_guard lock(m_mutex);
    if (!m_link.process || sender != m_link.process->Id()) {
        TraceReport(TraceLevel::Warning, "A scheduler request of process %d, which is not our scheduler, refused.\r\n",
                    sender);
        return false;
    }
    if ((argument & kNoSnapshotRequest) != 0) {
        m_link.switchFlags = argument;
        TraceWrite("The report scheduler set its switch flags to %u.\r\n", argument);
        return true;
    }
    m_link.numbers.push_back(static_cast<uint16_t>(argument >> kSnapshotNumberShift));
    m_requested.notify_all();
    return true;
}

bool ReportLinks::WantsSnapshotOnSwitch() const {
    const std::lock_guard lock(m_mutex);
    return m_link.process && (m_link.switchFlags & kSnapshotBeforeSwitch) != 0;
}

void ReportLinks::OnWorkspaceSwitched(const Path& snapshot) {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_link.process || (m_link.switchFlags & kSignalSwitched) == 0) return;
    }
    if (!SendWorkspaceSwitched(m_home, snapshot)) {
        TraceReport(TraceLevel::Warning, "The report scheduler could not be told of the workspace switch.\r\n");
    }
}

void ReportLinks::ServeScheduler(const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    while (!stop.stop_requested() && m_link.process && !m_link.process->HasEnded()) {
        if (m_link.numbers.empty()) {
            m_requested.wait_for(lock, kSchedulerPoll);
            continue;
        }
        const uint16_t number = m_link.numbers.front();
        m_link.numbers.pop_front();
        lock.unlock();
        const Path target = ScheduledSnapshot(m_feed.StatisticsFolder(), number);
        if (m_feed.WriteSnapshot(target)) {
            TraceWrite("Scheduled snapshot %s requested of the loader.\r\n", target.string());
        } else {
            TraceReport(TraceLevel::Error, "The scheduled snapshot %s could not be written: %s\r\n", target.string(),
                        m_feed.IsChannelOpen() ? "the statistics channel failed" : "no statistics channel is open");
        }
        lock.lock();
    }
    if (!stop.stop_requested()) TraceReport(TraceLevel::Warning, "The report scheduler has ended.\r\n");
    EndScheduler();
}

void ReportLinks::EndScheduler() {
    // It waits for nothing but its parent: a kill loses at most the report under way.
    if (m_link.process) {
        m_link.process->Kill();
        m_link.process->Stop(kSchedulerPatience);
    }
    m_link = {};
}

void ReportLinks::Stop() {
    const std::lock_guard starting(m_starting);
    m_schedulerThread.Stop();
    {
        const std::lock_guard lock(m_mutex);
        EndScheduler();
    }
    m_query.Stop();
}

}  // namespace ql
