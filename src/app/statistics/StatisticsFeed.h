// Feeds the statistics database: a frame of every station's and user's traffic every Statistics\Interval minutes,
// before the counters are reset, before the workspace changes and at the end; and snapshots of the whole state.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "app/statistics/DumpChannel.h"

namespace ql {

struct WorkspaceData;
class CRulesDB;
class Options;

enum class FrameOutcome { Written, Skipped, NotNow };

class StatisticsFeed {
public:
    StatisticsFeed(const Home& home, const Workspace& workspace, WorkspaceData& data, const CRulesDB& rules,
                   const Options& options, NoticeSink& notices, bool underAccount);
    ~StatisticsFeed();

    /// For a live workspace only. The channel's loader loads what an earlier run left.
    void OpenChannel();
    /// Writes a last frame, lets the loader load it and closes the channel.
    void CloseChannel();
    bool IsChannelOpen() const;
    bool IsLoaderRunning() const;

    /// The periodic work: a frame when it is due.
    void OnTimerWork();
    /// The next call of the periodic work writes a frame.
    void ForceFrame();
    /// Skipped (with a trace line) below 1 % free disk; not now when the channel is closed or busy. Without a
    /// `lockWait` the frame waits for the loader to let go of the file.
    FrameOutcome WriteStatisticsFrame(std::optional<Duration> lockWait = kFrameLockWait);

    /// Appends the snapshot batch; false when the channel is closed or the batch could not be appended.
    bool WriteSnapshot(const Path& target);
    /// The loader's word on a snapshot; the wait ends when the loader does.
    SnapshotOutcome AwaitSnapshot(const Path& target, Duration limit, const std::stop_token& stop = {});

    const Path& StatisticsFolder() const;
    Path StatisticsDatabase() const;
    /// Whether the path leads to the workspace's statistics database, however it is spelt.
    bool IsStatisticsDatabase(const Path& path) const;

    /// Writes a snapshot into the file, which is replaced only once the new one is whole. Throws Error with the reason
    /// for the user.
    void TakeSnapshot(const Path& target, Duration limit = kSnapshotLimit, const std::stop_token& stop = {});
    /// Copies the statistics database, read under its lock, into the file by rename. Throws Error.
    void CopyStatistics(const Path& target) const;
    /// The snapshot that a workspace switch leaves in the folder that it leaves: the next free number, named in the
    /// folder's SnapShot.txt once it is written. Throws Error; the wait ends early when the loader does.
    Path TakeSwitchSnapshot(Duration limit = kSwitchSnapshotLimit);

    static constexpr Duration kSnapshotLimit = 120s;
    /// Tracing stands still meanwhile.
    static constexpr Duration kSwitchSnapshotLimit = 30s;
    static constexpr Duration kFrameLockWait = 10ms;

private:
    void BuildFrame(DumpBatch& batch, uint32_t now);
    void BuildSnapshot(DumpBatch& batch, const Path& target);
    Duration Interval() const;

    const Home m_home;
    const Workspace& m_workspace;
    WorkspaceData& m_data;
    const CRulesDB& m_rules;
    const Options& m_options;
    NoticeSink& m_notices;
    const bool m_underAccount;

    mutable std::recursive_mutex m_mutex;
    std::shared_ptr<DumpChannel> m_channel;
    bool m_protocolNamesPending = true;
    uint32_t m_lastFrameTime = 0;
    std::atomic<Duration> m_nextFrame;
    Path m_folder;
};

/// QZSS and four hexadecimal digits: one more than the highest in the folder, 0000 in a folder without one.
Path NextSwitchSnapshot(const Path& statisticsFolder);

/// The twenty names of the protocols, by id: the name of code c at 2c, that of its session logs at 2c + 1.
void WriteProtocolNames(DumpBatch& batch);

}  // namespace ql
