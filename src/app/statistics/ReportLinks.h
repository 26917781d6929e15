// The report features that run unattended: Query, which prepares a snapshot and a copy of the statistics database and
// opens the report program on them, and the link to the report scheduler, whose requests for numbered snapshots are
// queued and served on a thread of their own.
#pragma once

#include <deque>

#include "app/statistics/ReportPrograms.h"
#include "app/statistics/StatisticsFeed.h"

namespace ql {

class ReportLinks {
public:
    ReportLinks(const Home& home, const Workspace& workspace, StatisticsFeed& feed, NoticeSink& notices,
                bool underAccount, bool automaticStart, Path programs = OwnProgramPath().parent_path());
    ReportLinks(const ReportLinks&) = delete;
    ~ReportLinks() { Stop(); }

    /// Starts the query's thread; false while one runs.
    bool StartQuery();
    bool IsQueryRunning() const { return m_queryRunning; }
    /// The query's work, on the calling thread. Throws Error with the reason; no temporary file is left then.
    void RunQuery(const std::stop_token& stop = {});

    /// What Start Reporter opens: a viewed workspace's own snapshot and statistics; else the snapshot taken last in
    /// this run, if any, and the statistics database.
    ReportRequest ReporterRequest() const;
    void SetLastSnapshot(const Path& snapshot);
    /// Brings a running report program forward, or starts one for the request. Throws Error.
    void StartReporter(ReportRequest request) const;
    const Home& GetHome() const { return m_home; }

    /// Starts the scheduler program and the thread that serves it; false when it runs or cannot be started.
    bool StartScheduler();
    bool IsSchedulerRunning() const;
    /// A request of the activation exchange. Only the scheduler that we started may ask: for a snapshot, or, with
    /// kNoSnapshotRequest set, to store its switch flags, which count while it runs.
    bool OnSchedulerRequest(int sender, uint32_t argument);
    /// Whether the scheduler wants a snapshot before each workspace switch.
    bool WantsSnapshotOnSwitch() const;
    /// Tells the scheduler of a finished switch when it asked for that; `snapshot` is the one taken before it, if any.
    void OnWorkspaceSwitched(const Path& snapshot);

    /// Ends the scheduler and the query's thread.
    void Stop();

    /// The snapshot of a viewed workspace: the file that its SnapShot.txt names, in its own statistics folder.
    static Path ViewedSnapshot(const Path& statisticsFolder);
    static Path ScheduledSnapshot(const Path& statisticsFolder, uint16_t number);

private:
    /// The running scheduler and what it has asked for, which all ends with it.
    struct SchedulerLink {
        std::optional<ChildProcess> process;
        std::deque<uint16_t> numbers;  ///< of the snapshots that it waits for
        uint32_t switchFlags = 0;
    };

    void ServeScheduler(const std::stop_token& stop);
    /// Kills the scheduler and forgets the link; the caller holds m_mutex.
    void EndScheduler();

    const Home m_home;
    const Workspace& m_workspace;
    StatisticsFeed& m_feed;
    NoticeSink& m_notices;
    const bool m_underAccount;
    const bool m_automaticStart;
    const Path m_programs;

    std::atomic<bool> m_queryRunning = false;
    WorkerThread m_query;

    std::mutex m_starting;  ///< the scheduler's start and end
    mutable std::mutex m_mutex;
    Path m_lastSnapshot;
    std::condition_variable m_requested;
    SchedulerLink m_link;
    WorkerThread m_schedulerThread;
};

/// A scheduler's request for a snapshot carries the snapshot's number in the upper half of its argument.
inline constexpr int kSnapshotNumberShift = 16;
/// The bit of a scheduler request's argument that makes it no snapshot request but the switch flags below.
inline constexpr uint32_t kNoSnapshotRequest = 4;
/// Switch flags: tell the scheduler after each workspace switch; take a snapshot before each switch.
inline constexpr uint32_t kSignalSwitched = 1;
inline constexpr uint32_t kSnapshotBeforeSwitch = 2;

}  // namespace ql
