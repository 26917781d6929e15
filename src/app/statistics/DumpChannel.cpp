#include "app/statistics/DumpChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "app/statistics/ChannelMessages.h"
#include "app/statistics/StatLoader.h"
#include "core/Trace.h"
#include "platform/FileLock.h"

namespace ql {
namespace {

constexpr Duration kLockPoll = 1ms;
constexpr Duration kSendTimeout = 1s;
constexpr Duration kServePoll = 200ms;
// An ended loader's channel holds at most a few lines.
constexpr Duration kFinalWords = 1s;

bool LockChannel(const File& file, std::optional<Duration> limit) {
    if (!limit) return Lock(file, LockKind::Exclusive);
    return LockWithin(file, LockKind::Exclusive, *limit, kLockPoll);
}

}  // namespace

DumpChannel::DumpChannel(const Home& home, const Workspace& workspace, bool underAccount, NoticeSink& notices,
                         Path loader)
    : m_folder(workspace.StatisticsFolder()), m_workspace(workspace.Folder()), m_notices(notices) {
    if (!MakePrivateFolder(m_folder)) {
        TraceReport(TraceLevel::Error, "CDumpDB - cannot make %s: %s\r\n", m_folder.string(), ErrorText());
        return;
    }
    // What a loader left unloaded stays: the next one takes it.
    m_file = File::Open(m_folder / kDumpFileName, File::Mode::OpenOrCreate);
    if (!m_file) {
        TraceReport(TraceLevel::Error, "CDumpDB - cannot open %s: %s\r\n", (m_folder / kDumpFileName).string(),
                    ErrorText());
        return;
    }
    std::string failure;
    try {
        m_listener = Socket::ListenLocal(DumpChannelSocket(home));
    } catch (const Error& error) {
        failure = error.what();
    }
    if (failure.empty()) {
        // A child dies with the thread that started it, so the loader is started by the thread that serves it for
        // as long as the channel lives, and not by the caller, which may be a passing one.
        std::promise<std::string> started;
        std::future<std::string> outcome = started.get_future();
        m_server = StartThread("dump channel", [this, loader, underAccount, &started](const std::stop_token& stop) {
            try {
                StartLoader(loader, underAccount);
            } catch (const Error& error) {
                started.set_value(error.what());
                return;
            }
            started.set_value({});
            Serve(stop);
        });
        failure = outcome.get();
    }
    if (!failure.empty()) {
        m_loaderGone = true;
        TraceReport(TraceLevel::Error, "CDumpDB - %s\r\n", failure);
        m_notices.Post(notice::MessageBox{.severity = notice::MessageBox::Severity::Error,
                                          .text = "Error Loading child process",
                                          .detail = failure,
                                          .always = false,
                                          .fatal = false});
    }
}

DumpChannel::~DumpChannel() {
    if (m_loader) {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        Tell(channel::kStop);
        if (m_loader->WaitForEnd(kDrainLimit)) {
            // What it said last, such as the failure of its final frame, is still to be read off the channel.
            m_server.Finish(kFinalWords);
        } else {
            TraceReport(TraceLevel::Error, "CDumpDB - the statistics loader did not end within %d s; it is killed.\r\n",
                        static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(kDrainLimit).count()));
        }
    }
    m_server.Stop();
    m_loader.reset();
}

void DumpChannel::StartLoader(const Path& loader, bool underAccount) {
    m_loader.emplace(ProgramCall{
        .program = loader, .arguments = LoaderArgumentsOf(underAccount, getpid(), m_workspace), .input = {}});
}

bool DumpChannel::IsLoaderRunning() const {
    const std::lock_guard lock(m_mutex);
    return m_loader && !m_loaderGone && !m_loader->HasEnded();
}

Appended DumpChannel::Append(const DumpBatch& batch, std::optional<Duration> lockWait) {
    if (!m_file) return Appended::Closed;
    {
        const File file = File::Open(m_folder / kDumpFileName, File::Mode::Update);
        if (!file) return Appended::Closed;
        if (!LockChannel(file, lockWait)) return Appended::Busy;
        const uint64_t end = file.Size();
        if (!file.WriteAt(end, batch.Bytes())) {
            const std::string reason = ErrorText();
            // A torn record would cost the loader the batches behind it.
            std::ignore = file.Truncate(end);
            TraceReport(TraceLevel::Error, "CDumpDB - cannot append %zu records to %s: %s\r\n", batch.RecordCount(),
                        (m_folder / kDumpFileName).string(), reason);
            return Appended::Failed;
        }
    }
    Tell(channel::kData);
    return Appended::Written;
}

SnapshotOutcome DumpChannel::AwaitSnapshot(const Path& target, Duration limit, const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    const Duration deadline = Clock::Monotonic() + limit;
    for (;;) {
        if (const auto word = m_snapshots.find(target.string()); word != m_snapshots.end()) {
            const bool done = word->second;
            m_snapshots.erase(word);
            return done ? SnapshotOutcome::Done : SnapshotOutcome::Failed;
        }
        if (m_loaderGone || !m_loader || m_loader->HasEnded()) return SnapshotOutcome::LoaderGone;
        if (stop.stop_requested() || Clock::Monotonic() >= deadline) return SnapshotOutcome::TimedOut;
        m_changed.wait_for(lock, std::min(kServePoll, deadline - Clock::Monotonic()));
    }
}

void DumpChannel::Serve(const std::stop_token& stop) {
    std::optional<Socket> connection;
    while (!stop.stop_requested() && !connection) {
        if (m_loader->HasEnded()) break;
        if (!WaitUntil(Readiness::Readable, m_listener, kServePoll, stop)) continue;
        Socket peer(accept4(m_listener.Number(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!peer) continue;
        if (peer.PeerProcess() != m_loader->Id()) {
            TraceReport(TraceLevel::Warning, "CDumpDB - a connection of process %d refused.\r\n", peer.PeerProcess());
            continue;
        }
        connection = std::move(peer);
    }
    if (connection) {
        {
            const std::lock_guard lock(m_mutex);
            m_connection.emplace(Socket(dup(connection->Number())));
        }
        // Records that were appended before the loader came, and perhaps the end.
        Tell(channel::kData);
        bool stopping = false;
        {
            const std::lock_guard lock(m_mutex);
            stopping = m_stopping;
        }
        if (stopping) Tell(channel::kStop);
        LineSplitter lines;
        try {
            while (!stop.stop_requested()) {
                const auto bytes = connection->Receive(kServePoll, stop);
                if (!bytes) {
                    if (m_loader->HasEnded()) break;
                    continue;
                }
                if (bytes->empty()) break;
                for (const std::string& line : lines.Add(*bytes)) OnLine(line);
            }
        } catch (const Error& error) {
            TraceReport(TraceLevel::Error, "CDumpDB - the statistics loader's channel failed: %s\r\n", error.what());
        }
    }
    const std::lock_guard lock(m_mutex);
    m_loaderGone = true;
    m_connection.reset();
    m_changed.notify_all();
    // Unless it was asked to end: then it has loaded everything.
    if (!stop.stop_requested() && !m_stopping) {
        TraceReport(TraceLevel::Error, "CDumpDB - the statistics loader has ended; statistics wait in %s.\r\n",
                    (m_folder / kDumpFileName).string());
    }
}

void DumpChannel::OnLine(const std::string& line) {
    if (const auto reply = ParseSnapshotReply(line)) {
        const std::lock_guard lock(m_mutex);
        m_snapshots[reply->path] = reply->done;
        m_changed.notify_all();
    } else if (line.starts_with(channel::kFailure)) {
        m_notices.Post(notice::MessageBox{.severity = notice::MessageBox::Severity::Error,
                                          .text = "The statistics database could not be updated.",
                                          .detail = line.substr(channel::kFailure.size()),
                                          .always = false,
                                          .fatal = false});
    }
}

void DumpChannel::Tell(std::string_view message) {
    const std::lock_guard lock(m_mutex);
    if (!m_connection) return;
    try {
        m_connection->Send(AsBytes(std::string(message) + "\n"), kSendTimeout);
    } catch (const Error& error) {
        TraceReport(TraceLevel::Warning, "CDumpDB - cannot reach the statistics loader: %s\r\n", error.what());
    }
}

}  // namespace ql
