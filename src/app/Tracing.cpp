#include "app/Tracing.h"

#include <algorithm>
#include <cstdlib>

#include "app/Engine.h"
#include "core/Format.h"
#include "core/Settings.h"

namespace ql {
namespace {

constexpr Duration kParsingPatience = 3s;
/// A file is read on only while the executer keeps up, so that a replay loses no alert.
constexpr size_t kReplayBacklog = CActionExecuter::kQueueLimit / 10;

constexpr std::string_view kFilePrefix = "file:";

/// The capture file that an adapter names, if it names one.
std::optional<Path> FileOf(std::string_view adapter) {
    if (!adapter.starts_with(kFilePrefix)) return std::nullopt;
    return Path(adapter.substr(kFilePrefix.size()));
}

/// The identity of the capture file that an adapter names, if it names one that can be found.
std::optional<CaptureIdentity> IdentityOfAdapter(std::string_view adapter) {
    const std::optional<Path> file = FileOf(adapter);
    return file ? IdentityOf(*file) : std::nullopt;
}

/// The workspace's record; an unreadable one counts as empty, so that a damaged record never stops a start. Either
/// is said, since the files it named may then be read again.
void LoadReadCaptures(ReadCaptures& record, const Path& folder, NoticeSink& notices) {
    std::string said;
    try {
        if (LoadTable(record, folder) == LoadResult::Damaged) {
            said = Format("%s is damaged and has been set aside.", (folder / record.FileName()).string());
        }
    } catch (const Error& error) {
        said = error.what();
    }
    if (said.empty()) return;
    TraceWrite("%s\r\n", said);
    notices.Post(notice::MessageBox{.severity = notice::MessageBox::Severity::Warning,
                                    .text = said,
                                    .detail = "The capture files that it named may be read into the workspace again."});
}

}  // namespace

std::vector<std::string> ConfiguredAdapters(const CRegProfile& settings) {
    const char* const named = std::getenv("QUENDERLANE_ADAPTERS");
    return ParseAdapterList(named && *named ? named : settings.GetString("Driver", "Adapters"));
}

bool AreAllFiles(const std::vector<std::string>& adapters) {
    return !adapters.empty() &&
           std::ranges::all_of(adapters, [](const std::string& name) { return FileOf(name).has_value(); });
}

Tracing::Tracing(Engine& engine, std::vector<std::string> adapters, std::optional<TestRun> test)
    : m_engine(engine), m_adapters(std::move(adapters)), m_test(test) {}

std::vector<std::string> Tracing::Traced() const {
    const std::lock_guard lock(m_mutex);
    return m_traced;
}

std::vector<std::string> Tracing::ReadToTheEnd() const {
    const std::lock_guard lock(m_mutex);
    return ListReadToTheEnd();
}

std::vector<std::string> Tracing::ListReadToTheEnd() const {
    ReadCaptures record;
    LoadReadCaptures(record, m_engine.data.workspace.LogFolder(), m_engine.data.notices);
    std::vector<std::string> read;
    for (const std::string& adapter : m_adapters) {
        const std::optional<CaptureIdentity> identity = IdentityOfAdapter(adapter);
        if (identity && record.Contains(*identity)) read.push_back(adapter);
    }
    return read;
}

void Tracing::StartTracing(Rereading rereading) {
    const std::lock_guard lock(m_mutex);
    if (m_engine.data.workspace.IsViewing()) return;
    if (m_state == TracingState::Stopped) {
        ChooseAdapters(rereading);
        if (m_traced.empty() && !m_adapters.empty()) return;
        Start(TracingState::Active);
        if (m_test) m_testEnd = Clock::Monotonic() + std::chrono::seconds(m_test->duration);
    } else if (m_state.exchange(TracingState::Active) == TracingState::Paused) {
        m_engine.analyzer.Resume();
    }
}

void Tracing::Pause() {
    const std::lock_guard lock(m_mutex);
    if (m_state != TracingState::Active) return;
    m_engine.analyzer.Pause();
    m_state = TracingState::Paused;
}

void Tracing::StopTracing() {
    const std::lock_guard lock(m_mutex);
    Stop();
}

void Tracing::FinishFiles(const std::stop_token& stop) {
    const std::lock_guard lock(m_mutex);
    if (m_state == TracingState::Stopped) return;
    if (m_state == TracingState::Active) m_engine.analyzer.Drain(stop);
    Stop();
    RememberFilesRead();
}

void Tracing::ApplyRules() {
    const std::lock_guard lock(m_mutex);
    const TracingState before = m_state;
    Stop();
    m_rulesChanged = true;
    before == TracingState::Stopped ? ReloadRules() : Start(before);
}

void Tracing::Restart() {
    const std::lock_guard lock(m_mutex);
    const TracingState before = m_state;
    if (before == TracingState::Stopped) return;
    Stop();
    Start(before);
}

void Tracing::WhileStopped(const std::function<void()>& work) {
    const std::lock_guard lock(m_mutex);
    const bool wasActive = m_state == TracingState::Active;
    Stop();
    work();
    if (wasActive) Start(TracingState::Active);
}

void Tracing::ReloadRules() {
    m_engine.rules.Unload();
    m_engine.rules.Initialize();
    m_rulesChanged = false;
}

void Tracing::Start(TracingState state) {
    m_engine.rules.Journal().Reopen();
    if (m_rulesChanged) ReloadRules();

    const bool statisticsTest = m_test && m_test->mode == TestRun::Mode::Statistics;
    m_engine.grabber.StartCapture(m_traced, statisticsTest ? std::optional(m_test->protocolMask) : std::nullopt);
    m_engine.encryptor.Start();
    m_engine.executer.Start();
    m_engine.analyzer.Start(m_test ? AnalysisMode::CountOnly : AnalysisMode::Parse);
    if (state == TracingState::Paused) m_engine.analyzer.Pause();
    m_engine.grabber.StartTracing([this] { return m_engine.executer.Backlog() < kReplayBacklog; });
    m_state = state;
}

void Tracing::Stop() {
    if (m_state == TracingState::Stopped) return;
    m_engine.grabber.StopCapture();
    if (m_state == TracingState::Active) ParseWhatWaits();
    m_engine.analyzer.Stop();
    m_engine.DrainAlerts();
    m_engine.rules.Journal().Merge();
    m_rulesChanged = true;
    m_state = TracingState::Stopped;
}

void Tracing::ChooseAdapters(Rereading rereading) {
    // Left empty, the record leaves nothing out.
    ReadCaptures record;
    if (rereading == Rereading::LeaveOut) {
        LoadReadCaptures(record, m_engine.data.workspace.LogFolder(), m_engine.data.notices);
    }
    m_traced.clear();
    m_tracedFiles.clear();
    m_unwrittenBefore = m_engine.data.logs.UnwrittenLogs();
    for (const std::string& adapter : m_adapters) {
        const std::optional<CaptureIdentity> identity = IdentityOfAdapter(adapter);
        if (identity && record.Contains(*identity)) continue;
        m_traced.push_back(adapter);
        if (identity) m_tracedFiles.push_back(*identity);
    }
}

void Tracing::RememberFilesRead() {
    if (m_tracedFiles.empty()) return;
    // Sessions that could not be logged are not in the workspace: reading the file again is how they come in.
    m_engine.data.logs.FlushOpenLogs();
    if (m_engine.data.logs.UnwrittenLogs() != m_unwrittenBefore) return;
    const Path folder = m_engine.data.workspace.LogFolder();
    ReadCaptures record;
    LoadReadCaptures(record, folder, m_engine.data.notices);
    for (const CaptureIdentity& file : m_tracedFiles) record.Add(file);
    try {
        SaveTable(record, folder);
    } catch (const Error& error) {
        // The sessions are kept all the same; only a later start would no longer know the files.
        TraceReport(TraceLevel::Warning, "The workspace could not note the capture files read: %s", error.what());
    }
}

/// The analyzer's stop would discard the frames of the last moment.
void Tracing::ParseWhatWaits() {
    std::stop_source timeUp;
    const WorkerThread timer = StartThread("stop timer", [&](const std::stop_token& stop) {
        if (SleepFor(kParsingPatience, stop)) timeUp.request_stop();
    });
    m_engine.analyzer.Drain(timeUp.get_token());
}

}  // namespace ql
