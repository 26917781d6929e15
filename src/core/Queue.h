// The first-in, first-out queue through which threads hand work to each other.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/AdaptiveMutex.h"
#include "platform/WorkerThread.h"

namespace ql {

template <class T>
class CQueue {
public:
    static constexpr ptrdiff_t kRefused = -1;

    /// A maximum of 0 is no limit. A consumer of several queues gives them all one signal and sleeps on that.
    explicit CQueue(size_t maximum = 0, Signal* arrival = nullptr) : m_maximum(maximum), m_arrival(arrival) {}

    /// The new count, or kRefused when the queue is full and the item is not forced. Taken by reference, so that a
    /// large item is moved once, into the queue.
    ptrdiff_t InsertTail(const T& item, bool force = false) { return InsertTail(T(item), force); }
    ptrdiff_t InsertTail(T&& item, bool force = false) {
        std::unique_lock lock(m_mutex);
        if (!force && m_maximum != 0 && m_items.size() >= m_maximum) return kRefused;
        m_items.push_back(std::move(item));
        const ptrdiff_t count = std::ssize(m_items);
        lock.unlock();
        if (count == 1) Wake();
        return count;
    }

    std::optional<T> RemoveHead() {
        const std::lock_guard lock(m_mutex);
        if (m_items.empty()) return std::nullopt;
        std::optional<T> item(std::move(m_items.front()));
        m_items.pop_front();
        return item;
    }

    /// Takes everything under one lock.
    std::deque<T> RemoveAll() {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_items, {});
    }

    /// Whether the queue holds an item, after waiting at most that long or until a stop is requested.
    bool Wait(Duration timeout, const std::stop_token& stop = {}) {
        std::unique_lock lock(m_mutex);
        return m_filled.wait_for(lock, stop, timeout, [this] { return !m_items.empty(); });
    }

    size_t Count() const {
        const std::lock_guard lock(m_mutex);
        return m_items.size();
    }

private:
    void Wake() {
        m_filled.notify_all();
        if (m_arrival) m_arrival->Set();
    }

    const size_t m_maximum;
    Signal* const m_arrival;
    // Producers and the consumer each hold it for a moment, and often meet there: a short spin spares them a sleep.
    mutable AdaptiveMutex m_mutex;
    std::condition_variable_any m_filled;
    std::deque<T> m_items;
};

}  // namespace ql
