#include "platform/WorkerThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/Account.h"

namespace ql {

void Signal::Set() {
    // Under the lock, so that a waiter may destroy the signal as soon as it wakes.
    const std::lock_guard lock(m_mutex);
    m_set = true;
    m_changed.notify_all();
}

bool Signal::Wait(Duration timeout, const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, stop, timeout, [this] { return m_set; });
    return std::exchange(m_set, false);
}

bool SleepFor(Duration time, const std::stop_token& stop) {
    Signal().Wait(time, stop);
    return !stop.stop_requested();
}

size_t UsableCores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof(cores), &cores) != 0) return 1;
    return static_cast<size_t>(std::max(CPU_COUNT(&cores), 1));
}

void LetWorkGather() {
    std::this_thread::sleep_for(1ms);
}

bool WorkerThread::Stop(Duration patience) {
    if (!Running()) return true;
    RequestStop();
    if (!m_ended->Wait(patience)) return false;
    m_thread.join();
    return true;
}

void WorkerThread::Finish(Duration patience) {
    if (!Running()) return;
    if (m_ended->Wait(patience)) return m_thread.join();
    Stop();
}

void WorkerThread::Abandon() {
    if (!Running()) return;
    RequestStop();
    m_thread.detach();
}

WorkerThread StartThread(std::string name, WorkerThread::Body body) {
    constexpr size_t kLongestThreadName = 15;
    WorkerThread worker;
    worker.m_ended = std::make_shared<Signal>();
    worker.m_thread = std::jthread([name = name.substr(0, kLongestThreadName), body = std::move(body),
                                    ended = worker.m_ended](std::stop_token stop) {
        pthread_setname_np(pthread_self(), name.c_str());
        AdoptImpersonation();
        body(std::move(stop));
        ended->Set();
    });
    return worker;
}

void SetThreadNice(int nice) {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
}

}  // namespace ql
