// The channel that carries statistics frames and snapshots to the loader: the workspace's dump file, locked while a
// batch is appended, the loader that the channel starts, and the home's socket on which the two talk.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

#include "core/Home.h"
#include "core/Notices.h"
#include "core/Workspace.h"
#include "platform/Process.h"
#include "platform/Socket.h"
#include "platform/WorkerThread.h"
#include "store/statistics/DumpFormat.h"

namespace ql {

enum class Appended { Written, Busy, Failed, Closed };

enum class SnapshotOutcome { Done, Failed, LoaderGone, TimedOut };

class DumpChannel {
public:
    /// How long the end waits for the loader to take what is left.
    static constexpr Duration kDrainLimit = 10s;

    /// A channel whose file cannot be opened stays closed; one whose loader does not start still keeps the records,
    /// which the next loader takes. Both are traced and told.
    DumpChannel(const Home& home, const Workspace& workspace, bool underAccount, NoticeSink& notices,
                Path loader = OwnProgramPath().parent_path() / "bin2db");
    DumpChannel(const DumpChannel&) = delete;
    /// Asks the loader to load what is there and end, and waits for it a bounded time.
    ~DumpChannel();

    bool IsOpen() const { return static_cast<bool>(m_file); }
    bool IsLoaderRunning() const;
    int LoaderId() const { return m_loader ? m_loader->Id() : -1; }
    const Path& Folder() const { return m_folder; }

    /// Appends the batch as a whole, and tells the loader. Without `lockWait` the lock is waited for as long as it
    /// takes.
    Appended Append(const DumpBatch& batch, std::optional<Duration> lockWait = std::nullopt);

    /// Waits for the loader's word on the snapshot that went out for the path.
    SnapshotOutcome AwaitSnapshot(const Path& target, Duration limit, const std::stop_token& stop = {});

private:
    void StartLoader(const Path& loader, bool underAccount);
    void Serve(const std::stop_token& stop);
    void OnLine(const std::string& line);
    void Tell(std::string_view message);

    const Path m_folder;
    const Path m_workspace;
    NoticeSink& m_notices;
    File m_file;
    Socket m_listener;
    std::optional<ChildProcess> m_loader;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Socket> m_connection;
    std::map<std::string, bool> m_snapshots;  ///< the loader's word: done or failed
    bool m_loaderGone = false;
    bool m_stopping = false;
    WorkerThread m_server;
};

}  // namespace ql
