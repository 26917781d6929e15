// The report program and the report scheduler as the main program sees them: their argument vectors, their start,
// and the presence by which a running report program is asked to come forward rather than started twice.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Home.h"
#include "platform/FileLock.h"
#include "platform/Socket.h"

namespace ql {

/// What the report program is to open; empty paths: the current workspace's.
struct ReportRequest {
    Path snapshot;
    Path statistics;
    std::string shownTime;         ///< -t
    bool openFirstReport = false;  ///< -q
    bool deleteAtExit = false;     ///< -e: both files are temporary copies
    bool underAccount = false;     ///< -w
    Path output;                   ///< -o: write the reports into this HTML or PDF file, without a display
};

/// In a statistics folder: the snapshot where none is named, and the note that names the one a workspace switch left.
inline constexpr std::string_view kDefaultSnapshotName = "SnapShot.mdb";
inline constexpr std::string_view kSnapshotNoteName = "SnapShot.txt";

/// Each switch once, each value an argument of its own.
std::vector<std::string> ReporterArgumentsOf(const ReportRequest& request);
/// Throws Error with the reason for a vector that no call of ours makes.
ReportRequest ParseReporterArguments(const std::vector<std::string>& arguments);

/// The time as the report program shows it: "Dec 29,2026 14:05:09".
std::string ReporterTimeText(std::time_t time);

inline constexpr std::string_view kReporterName = "reporter";
inline constexpr std::string_view kSchedulerName = "scheduler";
/// Our programs stand beside the running one.
Path HelperProgram(std::string_view name);

/// Starts the report program and leaves it to itself. Throws Error when it cannot be started.
void StartReporter(const ReportRequest& request, const Path& program = HelperProgram(kReporterName));

/// Held by the report program that shows its window; others ask it to come forward.
class ReporterPresence {
public:
    /// Nothing when another report program holds the home.
    static std::optional<ReporterPresence> Hold(const Home& home);

    const Socket& Listener() const { return m_listener; }
    /// Takes the request of a peer of our own user; true when it asks us to come forward.
    bool TakeRequest() const;

private:
    ReporterPresence(FileLock running, Socket listener);

    FileLock m_running;
    Socket m_listener;
};

/// True when a report program runs in this home and was asked to come forward.
bool RaiseRunningReporter(const Home& home);

}  // namespace ql
