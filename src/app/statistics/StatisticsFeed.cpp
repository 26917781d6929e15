#include "app/statistics/StatisticsFeed.h"

#include <sys/statvfs.h>

#include <cstring>

#include "app/statistics/ReportPrograms.h"
#include "app/workspace/WorkspaceData.h"
#include "core/Ascii.h"
#include "core/Format.h"
#include "core/Options.h"
#include "core/Trace.h"
#include "core/strings/Rules.h"
#include "platform/FileLock.h"
#include "rules/RulesDB.h"
#include "store/statistics/StatDatabase.h"

namespace ql {
namespace {

constexpr std::string_view kActivityLogSuffix = " - session activity log";
constexpr std::array<StringEntry, 6> kBuiltInEventNames{
    Str::UserInterventionEvent, Str::VirusEvent, Str::ActiveMailEvent, Str::DoomEvent, Str::QuakeEvent,
    Str::LongAttachmentEvent};

/// The protocol codes whose names the statistics hold: Pop3 to Imap.
constexpr int kNamedProtocols = static_cast<int>(SessionType::Imap) + 1;
/// Without a setting, a frame this often.
constexpr int kDefaultIntervalMinutes = 120;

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

constexpr std::string_view kSwitchSnapshotPrefix = "QZSS";
constexpr std::string_view kSwitchSnapshotExtension = ".mdb";
/// Hexadecimal, as "%04X" writes them.
constexpr size_t kSwitchSnapshotDigits = 4;
/// Once it is reached, it is written anew.
constexpr int kLastSwitchSnapshot = 0xFFFF;

/// The number in the name of a switch snapshot; nothing for the name of another file.
std::optional<int> SwitchSnapshotNumber(std::string_view name) {
    if (name.size() != kSwitchSnapshotPrefix.size() + kSwitchSnapshotDigits + kSwitchSnapshotExtension.size() ||
        !name.starts_with(kSwitchSnapshotPrefix) || !name.ends_with(kSwitchSnapshotExtension)) {
        return std::nullopt;
    }
    return ParseNumber<uint16_t>(name.substr(kSwitchSnapshotPrefix.size(), kSwitchSnapshotDigits), 16);
}

}  // namespace

Path NextSwitchSnapshot(const Path& statisticsFolder) {
    int next = 0;
    std::error_code failed;
    for (std::filesystem::directory_iterator at(statisticsFolder, failed), end; at != end; at.increment(failed)) {
        const std::optional<int> number = SwitchSnapshotNumber(at->path().filename().string());
        if (number && !at->is_directory(failed)) next = std::max(next, std::min(*number + 1, kLastSwitchSnapshot));
    }
    return statisticsFolder / Format("%s%04X%s", kSwitchSnapshotPrefix, next, kSwitchSnapshotExtension);
}

void WriteProtocolNames(DumpBatch& batch) {
    for (int code = 0; code < kNamedProtocols; ++code) {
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
    const int minutes =
        m_options.statisticsIntervalMinutes > 0 ? int(m_options.statisticsIntervalMinutes) : kDefaultIntervalMinutes;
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

FrameOutcome StatisticsFeed::WriteStatisticsFrame(std::optional<Duration> lockWait) {
    const std::lock_guard lock(m_mutex);
    if (!m_channel || !m_channel->IsOpen()) return FrameOutcome::NotNow;
    if (IsDiskNearlyFull(m_folder)) {
        TraceWrite("Less than 1%% of disk space left - statistics frame skipped.\r\n");
        return FrameOutcome::Skipped;
    }
    DumpBatch batch;
    BuildFrame(batch, NowSeconds());
    switch (m_channel->Append(batch, lockWait)) {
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
    // Frames are told apart by their times.
    now = std::max(now, m_lastFrameTime + 1);
    m_lastFrameTime = now;
    batch.Add(DumpType::Time, FillTimeRecord(now, std::max(int(m_options.statisticsFrames), 1)));
    if (std::exchange(m_protocolNamesPending, false)) WriteProtocolNames(batch);
    const bool otherProtocols = m_options.otherProtocolsInReports;
    m_data.clients.WriteFrame(batch, now, otherProtocols);
    m_data.servers.WriteFrame(batch, now, otherProtocols);
    m_data.loginUsers.WriteFrame(batch, now, otherProtocols, m_data.userNames);
}

Path StatisticsFeed::StatisticsDatabase() const {
    return m_workspace.StatisticsFolder() / kStatDatabaseName;
}

bool StatisticsFeed::IsStatisticsDatabase(const Path& path) const {
    std::error_code failed;
    return std::filesystem::equivalent(path, StatisticsDatabase(), failed) ||
           std::filesystem::weakly_canonical(path, failed) ==
               std::filesystem::weakly_canonical(StatisticsDatabase(), failed);
}

void StatisticsFeed::TakeSnapshot(const Path& target, Duration limit, const std::stop_token& stop) {
    if (IsStatisticsDatabase(target)) {
        throw Error(target.string() + "\nThis file is being used by Quenderlane.\nPlease choose another file name");
    }
    if (!WriteSnapshot(target))
        throw Error("The snapshot " + target.string() + " could not be written: " +
                    (IsChannelOpen() ? "the statistics channel failed." : "no statistics channel is open."));
    switch (AwaitSnapshot(target, limit, stop)) {
        case SnapshotOutcome::Done:
            return;
        case SnapshotOutcome::Failed:
            throw Error("The snapshot " + target.string() + " could not be written; the trace log tells why.");
        case SnapshotOutcome::LoaderGone:
            throw Error("The snapshot " + target.string() + " was not written: the statistics loader is not running.");
        case SnapshotOutcome::TimedOut:
            throw Error("The snapshot " + target.string() + " was not written in time.");
    }
}

void StatisticsFeed::CopyStatistics(const Path& target) const {
    if (IsStatisticsDatabase(target)) {
        throw Error(target.string() + "\nThis file is being used by Quenderlane.\nPlease choose another file name");
    }
    std::optional<ByteBuffer> content;
    {
        const FileLock statistics = FileLock::Acquire(StatisticsDatabase());
        content = ReadFile(StatisticsDatabase());
    }
    if (!content) throw FileError("read", StatisticsDatabase());
    SaveAtomically(target, *content);
    TraceWrite("CopyStat (%s) ended.\r\n", target.string());
}

Path StatisticsFeed::TakeSwitchSnapshot(Duration limit) {
    const Path target = NextSwitchSnapshot(m_workspace.StatisticsFolder());
    TakeSnapshot(target, limit);
    // The path with its NUL, as a viewer of the folder reads it.
    std::string note = target.string();
    note.push_back('\0');
    SaveAtomically(m_workspace.StatisticsFolder() / kSnapshotNoteName, AsBytes(note));
    return target;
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

namespace {

constexpr int32_t kEventIdMask = 0x7FFFFFFF;
/// Times below this are no times but unset fields.
constexpr int32_t kLeastTime = 65536;
/// The stored texts are cut a little shorter than their fields.
constexpr size_t kUserNameLimit = 58;
constexpr size_t kMiscTextLimit = 253;

void AddTexts(DumpBatch& batch, const CTextTable& users, const CTextTable& texts) {
    for (const auto& [id, name] : users.CopyAll()) {
        UserRecord record{.id = id, .name = {}};
        CopyField(record.name, name, kUserNameLimit);
        batch.Add(DumpType::UserName, record);
    }
    for (const auto& [id, text] : texts.CopyAll()) {
        TextRecord record{.id = id, .text = {}};
        CopyField(record.text, text, kMiscTextLimit);
        batch.Add(DumpType::MiscText, record);
    }
}

void AddStations(DumpBatch& batch, const CStationTable& table, DumpType type) {
    for (const StationRow& row : table.ChangesSince(0).rows) {
        StationRecord record{.id = row.station.id, .ip = row.station.ip, .mac = row.station.mac, .name = {}};
        CopyField(record.name, row.station.name);
        batch.Add(type, record);
    }
}

void AddTimes(DumpBatch& batch, int32_t start, int32_t last) {
    if (start > kLeastTime) batch.Add(DumpType::Time, FillTimeRecord(start, 0));
    if (last > kLeastTime && last != start) batch.Add(DumpType::Time, FillTimeRecord(last, 0));
}

void AddSessions(DumpBatch& batch, const CTreeMDB& sessions, int32_t now) {
    for (const EventRecord& leaf : sessions.CopyLeafRecords()) {
        const bool isActivityLog = leaf.sessionType != SessionType::Other && leaf.serviceOrActivity == 1;
        decltype(SessionRecord::fields) field{};
        field[SessionField::kTreeCode] = 2 * static_cast<int32_t>(leaf.sessionType) + (isActivityLog ? 1 : 0);
        field[SessionField::kClient] = leaf.client;
        field[SessionField::kServer] = leaf.server;
        field[SessionField::kUser] = leaf.user;
        field[SessionField::kSecondUser] = leaf.recipient;
        field[SessionField::kGroup] = leaf.newsgroup;
        field[SessionField::kTitle] = leaf.title;
        field[SessionField::kLast] = leaf.lastTime != 0 ? leaf.lastTime : now;
        field[SessionField::kStart] = leaf.startTime != 0 ? leaf.startTime : field[SessionField::kLast];
        field[SessionField::kEvent] = leaf.eventId & kEventIdMask;
        field[SessionField::kConnectedServer] = leaf.connectedServer;
        field[SessionField::kUrl] = leaf.url;
        field[SessionField::kClientUser] = leaf.clientUser;
        field[SessionField::kService] = leaf.sessionType == SessionType::Other ? leaf.serviceOrActivity : 0;
        field[SessionField::kHostName] = leaf.hostName;
        SessionRecord record;
        std::memcpy(static_cast<void*>(&record), field, sizeof record);
        batch.Add(DumpType::LoggedSession, record);
        AddTimes(batch, field[SessionField::kStart], field[SessionField::kLast]);
    }
}

void AddBlocks(DumpBatch& batch, const CTreeMDB& blocks, int32_t now) {
    for (const EventRecord& leaf : blocks.CopyLeafRecords()) {
        const BlockRecord record{.server = leaf.server,
                                 .client = leaf.client,
                                 .event = leaf.eventId & kEventIdMask,
                                 .start = leaf.startTime,
                                 .hasLog = leaf.logId > 0 ? 1 : 0,
                                 .url = leaf.url,
                                 .hostName = leaf.hostName,
                                 .clientUser = leaf.clientUser};
        batch.Add(DumpType::BlockedConnection, record);
        AddTimes(batch, leaf.startTime, leaf.lastTime != 0 ? leaf.lastTime : now);
    }
}

void WriteEventNames(DumpBatch& batch, const CRulesDB& rules) {
    for (int32_t id = 0; id < int32_t(std::size(kBuiltInEventNames)); ++id) {
        EventNameRecord record{.id = id, .type = 0, .name = {}};
        CopyField(record.name, Text(kBuiltInEventNames[id]));
        batch.Add(DumpType::EventName, record);
    }
    for (const EventPtr& event : rules.Events().FindAll([](const CQZEvent&) { return true; })) {
        EventNameRecord record{.id = event->Id(), .type = static_cast<int32_t>(event->Type()), .name = {}};
        CopyField(record.name, event->Name());
        batch.Add(DumpType::EventName, record);
    }
}

}  // namespace

void StatisticsFeed::BuildSnapshot(DumpBatch& batch, const Path& target) {
    const auto now = static_cast<int32_t>(NowSeconds());
    batch.AddPath(target.string());
    AddTexts(batch, m_data.userNames, m_data.miscTexts);
    AddStations(batch, m_data.clients, DumpType::ClientStation);
    AddStations(batch, m_data.servers, DumpType::ServerStation);
    AddSessions(batch, m_data.trees.Sessions(), now);
    batch.Add(DumpType::Time, FillTimeRecord(now, 0));
    AddBlocks(batch, m_data.trees.Blocks(), now);
    batch.Add(DumpType::Time, FillTimeRecord(now, 0));
    WriteProtocolNames(batch);
    WriteEventNames(batch, m_rules);
    m_data.violations.AppendToDump(batch, m_data.clients, m_data.servers);
}

}  // namespace ql
