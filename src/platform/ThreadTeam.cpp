#include "platform/ThreadTeam.h"

namespace ql {

ThreadTeam::ThreadTeam(std::string name, size_t helpers) {
    for (size_t i = 0; i < helpers; ++i)
        m_helpers.push_back(StartThread(name, [this](const std::stop_token& stop) { Help(stop); }));
}

ThreadTeam::~ThreadTeam() {
    for (WorkerThread& helper : m_helpers) helper.RequestStop();
    m_helpers.clear();
}

void ThreadTeam::ForEach(size_t count, const std::function<void(size_t)>& job) {
    if (m_helpers.empty() || count < 2) {
        for (size_t i = 0; i < count; ++i) job(i);
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_job = &job;
        m_count = count;
        m_next = 0;
        m_unfinished = count;
        ++m_round;
    }
    m_changed.notify_all();
    TakeJobs();
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_unfinished == 0; });
    m_job = nullptr;
}

void ThreadTeam::Help(const std::stop_token& stop) {
    uint64_t served = 0;
    while (true) {
        {
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait(lock, stop, [&] { return m_round != served; })) return;
            served = m_round;
        }
        TakeJobs();
    }
}

void ThreadTeam::TakeJobs() {
    std::unique_lock lock(m_mutex);
    while (m_job && m_next < m_count) {
        const size_t number = m_next++;
        const std::function<void(size_t)>& job = *m_job;
        lock.unlock();
        job(number);
        lock.lock();
        if (--m_unfinished == 0) m_changed.notify_all();
    }
}

}  // namespace ql
