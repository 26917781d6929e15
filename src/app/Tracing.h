// Starts, pauses, resumes and stops the tracing, each in its fixed order of steps.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/startup/CommandLine.h"
#include "store/tables/ReadCaptures.h"

namespace ql {

class CRegProfile;
struct Engine;

enum class TracingState { Stopped = -1, Paused = 0, Active = 1 };

/// Whether a start reads again the capture files that the workspace has read to their end.
enum class Rereading : bool { LeaveOut, ReadAgain };

/// The setting Driver "Adapters", or QUENDERLANE_ADAPTERS in its place.
std::vector<std::string> ConfiguredAdapters(const CRegProfile& settings);
bool AreAllFiles(const std::vector<std::string>& adapters);

/// Any thread may call; the operations run one at a time and may take seconds, so a window calls them from a worker.
/// Whether the user may give the command is the caller's question.
class Tracing {
public:
    Tracing(Engine& engine, std::vector<std::string> adapters, std::optional<TestRun> test);

    TracingState State() const { return m_state; }
    const std::vector<std::string>& Adapters() const { return m_adapters; }
    /// The adapters of the tracing under way, or of the last one.
    std::vector<std::string> Traced() const;
    /// The capture files among the adapters that the workspace has read to their end, by adapter name. Waits for an
    /// operation under way.
    std::vector<std::string> ReadToTheEnd() const;
    bool IsTestOver() const { return Clock::Monotonic() >= m_testEnd.load(); }
    void EndTest() { m_testEnd = Duration::zero(); }

    /// Also resumes. Throws Error, saying why, and leaves tracing stopped. Does nothing in a viewed workspace, nor when
    /// leaving out the files read to their end leaves no adapter.
    void StartTracing(Rereading rereading = Rereading::LeaveOut);
    /// Closes the open sessions.
    void Pause();
    /// When it returns, all that was captured stands in the trees and lists.
    void StopTracing();
    /// At the end of the capture files: waits for their last frame to be parsed, then stops, and the workspace
    /// remembers them as read to their end, unless some of their sessions could not be logged.
    void FinishFiles(const std::stop_token& stop);

    /// Loads the rules anew, and leaves tracing as it was. Throws like StartTracing.
    void ApplyRules();
    /// Stops and starts again, paused when it was paused; stopped tracing stays so. Throws like StartTracing.
    void Restart();
    /// Stops for the work, and starts again if tracing was active. Throws like StartTracing.
    void WhileStopped(const std::function<void()>& work);

private:
    void ReloadRules();
    void Start(TracingState state);
    void Stop();
    void ParseWhatWaits();
    std::vector<std::string> ListReadToTheEnd() const;
    void ChooseAdapters(Rereading rereading);
    void RememberFilesRead();

    Engine& m_engine;
    const std::vector<std::string> m_adapters;
    const std::optional<TestRun> m_test;
    mutable std::mutex m_mutex;
    /// What the tracing reads: the adapters but the files left out, and the identity of each file as it was opened.
    std::vector<std::string> m_traced;
    std::vector<CaptureIdentity> m_tracedFiles;
    size_t m_unwrittenBefore = 0;
    bool m_rulesChanged = false;
    std::atomic<TracingState> m_state = TracingState::Stopped;
    std::atomic<Duration> m_testEnd = Duration::max();
};

}  // namespace ql
