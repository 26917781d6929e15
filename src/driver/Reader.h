// The driver's reader thread: serves the interfaces as their frames arrive, and the files as the sink has room.
#pragma once

#include <poll.h>

#include <deque>
#include <mutex>
#include <stop_token>
#include <vector>

#include "driver/FramePath.h"
#include "platform/File.h"

namespace ql {

/// Guards the frame path. The reader takes it for batch after batch, so it lets waiting commands go first.
class PathLock {
public:
    std::unique_lock<std::mutex> Take() {
        const std::lock_guard turn(m_turnstile);
        return std::unique_lock(m_mutex);
    }

private:
    std::mutex m_turnstile;
    std::mutex m_mutex;
};

class Reader {
public:
    Reader(FramePath& path, PathLock& lock, const DriverPanel& panel, FrameSink& sink);

    /// Ends at a stop request, or when there were only files and all have been read.
    void Run(const std::stop_token& stop);

private:
    FramePath::BatchRead ReadBatch(uint8_t adapter);
    FramePath::BatchRead ServeInterfaces();
    bool ServeFile();
    void WaitForFrames(Duration timeout);
    // Whether the interfaces have lately brought frames fast.
    bool IsBusy(size_t frames);
    void LetFramesGather();
    void CollectDrops();

    FramePath& m_path;
    PathLock& m_lock;
    const DriverPanel& m_panel;
    FrameSink& m_sink;
    std::vector<uint8_t> m_interfaces;
    std::deque<uint8_t> m_files;
    Descriptor m_stopEvent;
    std::vector<pollfd> m_watched;  // the interfaces, then the stop event
    Duration m_windowStart{};
    size_t m_windowFrames = 0;
    bool m_busy = false;
};

}  // namespace ql
