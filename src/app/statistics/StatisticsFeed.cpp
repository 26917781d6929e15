#include "app/statistics/StatisticsFeed.h"

#include <sys/statvfs.h>

#include "app/workspace/WorkspaceData.h"
#include "core/Options.h"
#include "core/Trace.h"
#include "rules/RulesDB.h"

namespace ql {
namespace {

constexpr std::string_view kActivityLogSuffix = " - session activity log";

/// Less than this part of the disk free, and frames are skipped.
constexpr uint64_t kLeastFreeShare = 100;

bool IsDiskNearlyFull(const Path& folder) {
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) != 0) return false;
    const uint64_t total = uint64_t{disk.f_blocks} * disk.f_frsize;
    const uint64_t free = uint64_t{disk.f_bavail} * disk.f_frsize;
    return total > free * kLeastFreeShare;
}

uint32_t NowSeconds() {
    return static_cast<uint32_t>(std::time(nullptr));
}

}  // namespace

void AddProtocolNames(DumpBatch& batch) {
    for (int code = 0; code < 10; ++code) {
        std::string name(GetProtocolName(SessionType{code}));
        name = name.substr(0, name.find('('));
        name = name.substr(0, name.find(' '));
        TextRecord record{.id = 2 * code, .text = {}};
        CopyField(record.text, name);
        batch.Add(DumpType::ProtocolName, record);
        record.id = 2 * code + 1;
        CopyField(record.text, name + std::string(kActivityLogSuffix));
        batch.Add(DumpType::ProtocolName, record);
    }
}

StatisticsFeed::StatisticsFeed(const Home& home, const Workspace& workspace, WorkspaceData& data, const CRulesDB& rules,
                               const Options& options, NoticeSink& notices, bool underAccount)
    : m_home(home),
      m_workspace(workspace),
      m_data(data),
      m_rules(rules),
      m_options(options),
      m_notices(notices),
      m_underAccount(underAccount),
      m_nextFrame(Clock::Monotonic() + Interval()) {}

StatisticsFeed::~StatisticsFeed() {
    CloseChannel();
}

Duration StatisticsFeed::Interval() const {
    const int minutes = m_options.statisticsIntervalMinutes > 0 ? int(m_options.statisticsIntervalMinutes) : 120;
    return std::chrono::minutes(minutes);
}

void StatisticsFeed::OpenChannel() {
    const std::lock_guard lock(m_mutex);
    if (m_workspace.IsViewing() || m_channel) return;
    m_folder = m_workspace.StatisticsFolder();
    m_channel = std::make_shared<DumpChannel>(m_home, m_workspace, m_underAccount, m_notices);
    m_protocolNamesPending = true;
}

void StatisticsFeed::CloseChannel() {
    const std::lock_guard lock(m_mutex);
    if (!m_channel) return;
    // What was counted since the last frame would be lost with the channel.
    if (m_channel->IsOpen()) {
        DumpBatch batch;
        BuildFrame(batch, NowSeconds());
        if (m_channel->Append(batch) != Appended::Written) {
            TraceReport(TraceLevel::Error, "The last statistics frame of %s could not be written.\r\n",
                        m_folder.string());
        }
    }
    m_channel.reset();
}

bool StatisticsFeed::IsChannelOpen() const {
    const std::lock_guard lock(m_mutex);
    return m_channel && m_channel->IsOpen();
}

bool StatisticsFeed::IsLoaderRunning() const {
    const std::lock_guard lock(m_mutex);
    return m_channel && m_channel->IsLoaderRunning();
}

const Path& StatisticsFeed::StatisticsFolder() const {
    return m_folder;
}

void StatisticsFeed::OnTimerWork() {
    if (m_workspace.IsViewing() || Clock::Monotonic() < m_nextFrame.load()) return;
    if (WriteStatisticsFrame() != FrameOutcome::NotNow) m_nextFrame = Clock::Monotonic() + Interval();
}

void StatisticsFeed::ForceFrame() {
    m_nextFrame = Clock::Monotonic();
}

FrameOutcome StatisticsFeed::WriteStatisticsFrame() {
    const std::lock_guard lock(m_mutex);
    if (!m_channel || !m_channel->IsOpen()) return FrameOutcome::NotNow;
    if (IsDiskNearlyFull(m_folder)) {
        TraceWrite("Less than 1%% of disk space left - statistics frame skipped.\r\n");
        return FrameOutcome::Skipped;
    }
    DumpBatch batch;
    BuildFrame(batch, NowSeconds());
    switch (m_channel->Append(batch, kFrameLockWait)) {
        case Appended::Written:
            return FrameOutcome::Written;
        case Appended::Failed:
            // Running totals lose nothing by waiting; the names go out again with the next frame.
            m_data.clients.RepeatStationsInNextFrame();
            m_data.servers.RepeatStationsInNextFrame();
            m_protocolNamesPending = true;
            return FrameOutcome::Skipped;
        case Appended::Busy:
        case Appended::Closed:
            break;
    }
    m_data.clients.RepeatStationsInNextFrame();
    m_data.servers.RepeatStationsInNextFrame();
    return FrameOutcome::NotNow;
}

void StatisticsFeed::BuildFrame(DumpBatch& batch, uint32_t now) {
    batch.Add(DumpType::Time, MakeTimeRecord(now, std::max(int(m_options.statisticsFrames), 1)));
    if (std::exchange(m_protocolNamesPending, false)) AddProtocolNames(batch);
    const bool otherProtocols = m_options.otherProtocolsInReports;
    m_data.clients.WriteFrame(batch, now, otherProtocols);
    m_data.servers.WriteFrame(batch, now, otherProtocols);
    m_data.loginUsers.WriteFrame(batch, now, otherProtocols, m_data.userNames);
}

bool StatisticsFeed::WriteSnapshot(const Path& target) {
    const std::lock_guard lock(m_mutex);
    if (!m_channel || !m_channel->IsOpen()) return false;
    DumpBatch batch;
    BuildSnapshot(batch, target);
    return m_channel->Append(batch) == Appended::Written;
}

SnapshotOutcome StatisticsFeed::AwaitSnapshot(const Path& target, Duration limit, const std::stop_token& stop) {
    std::shared_ptr<DumpChannel> channel;
    {
        const std::lock_guard lock(m_mutex);
        channel = m_channel;
    }
    return channel ? channel->AwaitSnapshot(target, limit, stop) : SnapshotOutcome::LoaderGone;
}

void StatisticsFeed::BuildSnapshot(DumpBatch& batch, const Path& target) {
    batch.AddPath(target.string());
}

}  // namespace ql
