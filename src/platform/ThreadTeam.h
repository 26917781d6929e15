// A few threads that help one caller through a list of jobs that do not depend on each other.
#pragma once

#include <condition_variable>
#include <cstddef>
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
    void Help(const std::stop_token& stop);
    void TakeJobs();

    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    const std::function<void(size_t)>* m_job = nullptr;
    size_t m_count = 0;
    size_t m_next = 0;
    size_t m_unfinished = 0;
    uint64_t m_round = 0;
    std::vector<WorkerThread> m_helpers;  ///< last: their bodies use the rest
};

}  // namespace ql
