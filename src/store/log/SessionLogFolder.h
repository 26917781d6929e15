// The session log files of a workspace: where each lies, which id comes next, and which are open.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Blowfish.h"
#include "core/Ids.h"
#include "core/Trace.h"
#include "platform/AdaptiveMutex.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Prefetch.h"
#include "store/log/DiskWatch.h"

namespace ql {

class LogBody;

/// One per program, for any thread. It must outlive every SessionFile.
class SessionLogFolder {
public:
    static constexpr LogId kFilesPerFolder = 200;
    /// Hears of each log that did not reach the disk and never will, on the thread that gave it up.
    using LostLogListener = std::function<void(LogId)>;

    SessionLogFolder(Path logFolder, CBlowfish cipher, NoticeSink& notices);
    ~SessionLogFolder() { WriteHandedOver(); }

    /// Moves to another workspace's log folder, while nothing is traced. Numbering goes on after its highest log, and
    /// in its highest subfolder.
    void SetWorkspace(Path logFolder);
    Path GetWorkspace() const;

    Path GetPath(LogId id) const;
    /// The id that a log's file name gives; -1 for any other name.
    static LogId IdOfFile(const Path& path);
    /// Also true for a log that has not reached the disk yet.
    bool Exists(LogId id) const;
    /// The logs on disk, ascending.
    std::vector<LogId> ListLogs() const;
    /// The subfolders whose logs cannot be listed or looked at, for want of a right or by a fault of the disk.
    /// `ListLogs` finds none in them, though they may hold many.
    std::vector<Path> UnreadableFolders() const;

    LogId GetNextId() const;
    /// Never goes back: an id that is or was in use is not given out again before the next `SetWorkspace`.
    void RaiseNextId(LogId id);
    /// Of the subfolder that the next log goes to.
    LogId GetFolderNumber() const { return GetNextId() / kFilesPerFolder; }

    /// A handed-over log waits this long for its next user before the one-second work writes it.
    static constexpr Duration kHandOverWait = 1s;
    /// Writes the logs that were handed over at least that long ago, and brings those on disk up to date. The
    /// one-second work passes `kHandOverWait`, so that a log that its next user takes in time is written only once.
    void FlushOpenLogs(Duration handedOverFor = {});
    /// Whether a log's creator waits for the logs handed over before it to be written.
    bool HandOversWait() const { return m_roomWaiters.load() > 0; }
    /// Removes the empty subfolders below the current one.
    void RemoveEmptyFolders() const;

    DiskWatch& GetDiskWatch() { return m_diskWatch; }
    /// Logs of which some or all records could not be written, since the program started. Each part of a session that
    /// has a log of its own is listed, and counted, as a session.
    size_t UnwrittenLogs() const { return m_unwritten; }
    /// Replaces the listener; an empty one stops the telling, and returns once no call is running.
    void SetLostLogListener(LostLogListener listener);
    const CBlowfish& GetCipher() const { return m_cipher; }

private:
    friend class LogBody;
    friend class SessionFile;

    std::shared_ptr<LogBody> NewBody();
    /// The next id that no log has, with its path.
    std::pair<LogId, std::string> TakeFreeId();
    std::shared_ptr<LogBody> ShareBody(LogId id);
    void ForgetBody(LogId id);
    void KeepUntilFlushed(std::shared_ptr<LogBody> body);
    /// Whether a log of that size may be handed over now, after waiting at most that long for its next users to
    /// write those that went before.
    bool WaitForHandOverRoom(size_t bytes, Duration patience);
    bool HasHandOverRoom(size_t bytes) const;
    void TakeHandOverRoom(size_t bytes);
    void GiveBackHandOverRoom(size_t bytes);
    void WriteHandedOver(Duration handedOverFor = {}) const;
    void TellLost(LogId id);
    /// Makes the file of a new log, and its subfolder where that is missing; as File::Open in CreateNew mode does.
    File CreateLogFile(const std::string& path);

    const CBlowfish m_cipher;
    DiskWatch m_diskWatch;
    TraceThrottle m_errorLines{5s};
    // Every record of every log adds to the first count, and every log that is handed over to the second: each has a
    // cache line apart, and so has the lock below, which the parsers and the writers of logs take for every log.
    alignas(kCacheLine) std::atomic<size_t> m_gatheredBytes = 0;  ///< of all logs together
    std::atomic<size_t> m_unwritten = 0;
    alignas(kCacheLine) std::atomic<size_t> m_handedOverBytes =
        0;  ///< of the logs that wait in memory for their next user
    std::atomic<int> m_roomWaiters = 0;
    std::mutex m_roomMutex;
    std::condition_variable m_roomMade;

    /// The subfolders of the last logs made, held open: the next hundreds of logs are made in them by their names
    /// alone, without the walk of the whole path. Several, since the writers of logs near the end of a subfolder go
    /// back and forth between it and the next one. Shared, since a maker may still use one when another replaces it.
    struct HeldFolder {
        std::string path;
        Descriptor folder;
    };
    std::shared_ptr<const HeldFolder> HeldFolderOf(std::string_view folder);
    void Hold(std::shared_ptr<const HeldFolder> folder);
    static constexpr size_t kHeldFolders = 4;
    AdaptiveMutex m_heldMutex;
    std::mutex m_openingMutex;                                           ///< held while a subfolder is opened
    std::array<std::shared_ptr<const HeldFolder>, kHeldFolders> m_held;  ///< the last made first

    std::mutex m_listenerMutex;  ///< held while the listener is called
    LostLogListener m_lostLogListener;

    /// Every parser worker takes it for each log it begins and hands over, and the executer for each it writes.
    alignas(kCacheLine) mutable AdaptiveMutex m_mutex;
    Path m_path;
    LogId m_nextId = 0;
    std::optional<LogId>
        m_freshFolder;  ///< it did not exist before its first id was given out, so all its ids are free
    std::unordered_map<LogId, std::weak_ptr<LogBody>> m_open;
    struct HandedOver {
        Duration since;
        std::shared_ptr<LogBody> body;
    };
    mutable std::vector<HandedOver> m_handedOver;
};

}  // namespace ql
