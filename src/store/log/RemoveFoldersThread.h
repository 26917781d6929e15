// Removes, from time to time, the subfolders of the log folder whose logs have all been deleted.
#pragma once

#include "platform/WorkerThread.h"

namespace ql {

class SessionLogFolder;

class CRemoveFoldersThread {
public:
    explicit CRemoveFoldersThread(const SessionLogFolder& logs, Duration interval = 15min)
        : m_logs(logs), m_interval(interval) {}

    /// Not for a workspace that is only viewed.
    void Start();
    void Stop() { m_thread.Stop(30s); }

private:
    void Run(const std::stop_token& stop) const;

    const SessionLogFolder& m_logs;
    const Duration m_interval;
    WorkerThread m_thread;
};

}  // namespace ql
