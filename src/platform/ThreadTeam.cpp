#include "platform/ThreadTeam.h"

namespace ql {
namespace {

constexpr int kIndexBits = 32;
constexpr uint64_t kIndexMask = (uint64_t{1} << kIndexBits) - 1;

uint64_t FirstJobOf(uint32_t round) {
    return uint64_t{round} << kIndexBits;
}

}  // namespace

ThreadTeam::ThreadTeam(std::string name, size_t helpers) {
    for (size_t i = 0; i < helpers; ++i)
        m_helpers.push_back(StartThread(name, [this](const std::stop_token& stop) { Help(stop); }));
}

ThreadTeam::~ThreadTeam() {
    for (WorkerThread& helper : m_helpers) helper.RequestStop();
    m_helpers.clear();
}

void ThreadTeam::ForEach(size_t count, const std::function<void(size_t)>& job) {
    // The index of a job must stay below the round's bits.
    if (m_helpers.empty() || count < 2 || count > kIndexMask) {
        for (size_t i = 0; i < count; ++i) job(i);
        return;
    }
    Round round;
    {
        const std::lock_guard lock(m_mutex);
        round = m_round = {.number = m_round.number + 1, .job = &job, .count = count};
        m_unfinished = count;
        m_next = FirstJobOf(round.number);
    }
    m_changed.notify_all();
    TakeJobs(round);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_unfinished.load() == 0; });
    m_round.job = nullptr;
}

void ThreadTeam::Help(const std::stop_token& stop) {
    uint32_t served = 0;
    while (true) {
        Round round;
        {
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait(lock, stop, [&] { return m_round.number != served && m_round.job; })) return;
            round = m_round;
            served = round.number;
        }
        TakeJobs(round);
    }
}

// A job is taken only while the counter holds its round's number, and the round's caller waits for every job that
// was taken, so the round's job is still there.
void ThreadTeam::TakeJobs(const Round& round) {
    for (uint64_t next = m_next.load(); next >> kIndexBits == round.number && (next & kIndexMask) < round.count;) {
        if (!m_next.compare_exchange_weak(next, next + 1)) continue;
        (*round.job)(next & kIndexMask);
        if (--m_unfinished == 0) {
            const std::lock_guard lock(m_mutex);
            m_changed.notify_all();
        }
        next = m_next.load();
    }
}

}  // namespace ql
