// Worker threads with a bounded stop, and the event that they sleep on.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/Clock.h"

namespace ql {

inline constexpr Duration kForever = std::chrono::hours(24 * 365);

/// A wake-up call that is never lost: Set before Wait ends that wait at once.
class Signal {
public:
    void Set();
    /// True, clearing the signal, when it was set; false after the time-out or at a stop request.
    bool Wait(Duration timeout, const std::stop_token& stop = {});

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_set = false;
};

/// Sleeps; false when a stop request cut it short.
bool SleepFor(Duration time, const std::stop_token& stop);

/// For a queue's consumer, between two batches. Waking a thread costs the producer more than most items do, so one that
/// keeps up should not be woken for each.
void LetWorkGather();

/// The cores that this process may run on.
size_t UsableCores();

/// A named thread that works under the impersonated account, if there is one. Destruction stops and joins it, so
/// declare it after the members that its body uses.
class WorkerThread {
public:
    using Body = std::function<void(std::stop_token)>;

    bool Running() const { return m_thread.joinable(); }
    void RequestStop() { m_thread.request_stop(); }
    /// Asks the body to end and waits that long. False when it is still at work; it is then joined later.
    bool Stop(Duration patience = kForever);
    /// Waits that long for the body to end by itself, then asks it to end.
    void Finish(Duration patience);
    /// Lets go of a thread that hangs in a system call. Its body must own all that it still touches.
    void Abandon();

private:
    friend WorkerThread StartThread(std::string name, Body body);

    std::shared_ptr<Signal> m_ended;
    std::jthread m_thread;
};

[[nodiscard]] WorkerThread StartThread(std::string name, WorkerThread::Body body);

/// The calling thread's nice value; best effort.
void SetThreadNice(int nice);

}  // namespace ql
