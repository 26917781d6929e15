// Keeps the saved tables current: every autosave interval, and whenever it is asked to.
#pragma once

#include <atomic>
#include <mutex>

#include "app/startup/Installation.h"
#include "platform/WorkerThread.h"

namespace ql {

class NoticeSink;
class SavedTable;
struct WorkspaceData;

/// How long the end of the program waits for its last save.
inline constexpr Duration kFinalSavePatience = 30s;

/// One save runs at a time, so a caller always gets a save that began after its call. A failure is reported to the
/// user, leaves the old files and answers false. A viewed workspace is never saved.
class Saver {
public:
    Saver(WorkspaceData& data, Installation& installation, NoticeSink& notices,
          Duration finalPatience = kFinalSavePatience);
    /// A last save that is still at work gets that much longer, and then the process ends without it.
    ~Saver();

    void StartAutosave();
    /// An autosave under way runs to its end.
    void StopAutosave() { m_thread.RequestStop(); }

    /// "Data saved" becomes `status` after a whole save, and -1 otherwise.
    bool Save(DataStatus status = DataStatus::Saved);
    /// The save at the end of the program, waited for only so long. When it takes longer, "Data saved" stays -1 for
    /// good, so that the next start recovers the workspace, and the save goes on by itself.
    bool FinalSave(DataStatus status);
    /// For a list that the user has just changed.
    bool SaveList(const SavedTable& list);

    /// No save begins while this is held.
    [[nodiscard]] std::unique_lock<std::mutex> Hold() { return std::unique_lock(m_mutex); }

private:
    void SaveThreadProc(const std::stop_token& stop);
    bool Attempt(const std::function<void()>& save);
    void WriteStatus(DataStatus status);

    WorkspaceData& m_data;
    Installation& m_installation;
    NoticeSink& m_notices;
    const Duration m_finalPatience;
    std::mutex m_mutex;
    std::mutex m_statusMutex;
    bool m_gaveUp = false;  ///< on the last save
    std::atomic<bool> m_finallySaved = false;
    WorkerThread m_thread;
    WorkerThread m_final;
};

}  // namespace ql
