// A few threads that help one caller through a list of jobs that do not depend on each other.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WorkerThread.h"

namespace ql {

/// For one caller at a time. Without helpers the caller does every job itself.
class ThreadTeam {
public:
    ThreadTeam(std::string name, size_t helpers);
    ~ThreadTeam();
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;

    size_t Helpers() const { return m_helpers.size(); }
    /// Calls `job` once for each number below `count`, on the caller's thread and the helpers', and returns when all
    /// the calls have returned.
    void ForEach(size_t count, const std::function<void(size_t)>& job);

private:
    struct Round {
        uint32_t number = 0;
        const std::function<void(size_t)>* job = nullptr;
        size_t count = 0;
    };
    void Help(const std::stop_token& stop);
    void TakeJobs(const Round& round);

    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    Round m_round;  ///< needs the lock
    /// The round's number above the number of its next job, so that a helper that comes late to a round takes no job
    /// of the next one; jobs are taken and finished without the lock, which the team would otherwise pass around twice
    /// a job.
    std::atomic<uint64_t> m_next = 0;
    std::atomic<size_t> m_unfinished = 0;
    std::vector<WorkerThread> m_helpers;  ///< last: their bodies use the rest
};

}  // namespace ql
