// Watches the free space of the log folder's disk while logs are written.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/File.h"

namespace ql {

class NoticeSink;

class DiskWatch {
public:
    explicit DiskWatch(NoticeSink& notices) : m_notices(notices) {}

    /// At the start of tracing. When less than the percentage is free, the user is told and `onLowSpace` is called
    /// (to queue the low-disk-space action), once, on the thread that is writing a log.
    void InitDiskWatch(Path folder, unsigned minFreePercent, std::function<void()> onLowSpace);
    void ExitDiskWatch();

    /// Looks at the disk after every mebibyte that reached it.
    void CheckDiskSpace(uint64_t bytesWritten);

    /// A write found no room: said once per tracing run, and raises the low-disk-space alert if it was not yet.
    void ReportDiskFull();
    /// A log could not be written for another reason: said once, and again after a log has been written since.
    void ReportUnwritable(const Path& log, int error);
    void ReportWritten() {
        // Read first, so that the writers of logs do not take the cache line from each other for each log.
        if (m_unwritableReported.load(std::memory_order_relaxed)) m_unwritableReported = false;
    }

private:
    void RaiseLowSpace();

    NoticeSink& m_notices;
    std::atomic<uint64_t> m_written = 0;
    std::atomic<bool> m_fullReported = false;
    std::atomic<bool> m_unwritableReported = false;

    std::mutex m_mutex;
    bool m_watching = false;
    Path m_folder;
    unsigned m_minFreePercent = 0;
    std::function<void()> m_onLowSpace;
};

}  // namespace ql
