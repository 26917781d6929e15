// Keeps the saved tables current: every autosave interval, and whenever it is asked to.
#pragma once

#include <mutex>

#include "app/startup/Installation.h"
#include "platform/WorkerThread.h"

namespace ql {

class NoticeSink;
class SavedTable;
struct WorkspaceData;

/// One save runs at a time, so a caller always gets a save that began after its call. A failure is reported to the
/// user, leaves the old files and answers false. A viewed workspace is never saved.
class Saver {
public:
    Saver(WorkspaceData& data, Installation& installation, NoticeSink& notices);

    void StartAutosave();
    void StopAutosave() { m_thread.Stop(); }

    /// "Data saved" becomes `status` after a whole save, and -1 otherwise.
    bool Save(DataStatus status = DataStatus::Saved);
    /// For a list that the user has just changed.
    bool SaveList(const SavedTable& list);

    /// No save begins while this is held.
    [[nodiscard]] std::unique_lock<std::mutex> Hold() { return std::unique_lock(m_mutex); }

private:
    void SaveThreadProc(const std::stop_token& stop);
    bool Attempt(const std::function<void()>& save);

    WorkspaceData& m_data;
    Installation& m_installation;
    NoticeSink& m_notices;
    std::mutex m_mutex;
    WorkerThread m_thread;
};

}  // namespace ql
