#include "outbox/Lane.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

namespace ql {
namespace {

constexpr int kMostDoublings = 8;
constexpr Duration kTimeToBreakOff = 1s;

}  // namespace

class Lane::Queue {
public:
    Queue(std::string receiver, std::shared_ptr<OutboxState> outbox)
        : m_receiver(std::move(receiver)), m_outbox(std::move(outbox)) {}

    bool Add(Delivery delivery, Duration pause) {
        const std::lock_guard lock(m_mutex);
        if (m_waiting.size() >= kMostWaiting) {
            m_outbox->failures.Write("Outbox: too much waits for %s, a message was dropped.", m_receiver);
            return false;
        }
        if (delivery.idempotent && !m_summaries.insert(delivery.summary).second) return true;
        m_waiting.emplace(Clock::Monotonic() + pause, std::move(delivery));
        m_changed.Set();
        return true;
    }

    void ListInto(std::vector<WaitingDelivery>& waiting) const {
        const std::lock_guard lock(m_mutex);
        for (const auto& [due, delivery] : m_waiting)
            waiting.push_back({m_receiver, delivery.summary, delivery.failures, delivery.lastFailure});
    }

    void BeginLastRound() {
        m_lastRound = true;
        m_changed.Set();
    }

    void Serve(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            const bool lastRound = m_lastRound;
            Duration wait = kForever;
            if (std::optional<Delivery> delivery = TakeDue(lastRound, wait))
                Try(std::move(*delivery), stop);
            else if (lastRound)
                break;
            else
                m_changed.Wait(wait, stop);
        }
    }

    bool AwaitEnd(Duration patience) { return m_ended.Wait(patience); }
    void MarkEnded() { m_ended.Set(); }

    void ReportUndelivered() const {
        const std::lock_guard lock(m_mutex);
        if (!m_waiting.empty())
            m_outbox->failures.Write("Outbox: %d messages for %s were left at the end.", m_waiting.size(), m_receiver);
    }

private:
    std::optional<Delivery> TakeDue(bool evenEarly, Duration& wait) {
        const std::lock_guard lock(m_mutex);
        if (m_waiting.empty()) return std::nullopt;
        wait = m_waiting.begin()->first - Clock::Monotonic();
        if (wait > 0ms && !evenEarly) return std::nullopt;
        Delivery delivery = std::move(m_waiting.extract(m_waiting.begin()).mapped());
        if (delivery.idempotent) m_summaries.erase(delivery.summary);
        return delivery;
    }

    void Try(Delivery delivery, const std::stop_token& stop) {
        const Attempt attempt{m_outbox->settings.Get(), m_outbox->ownTraffic, m_outbox->failures, stop};
        try {
            delivery.send(attempt);
        } catch (const std::exception& error) {
            const bool mendable = delivery.retried && !dynamic_cast<const FinalError*>(&error);
            if (!mendable || m_lastRound || delivery.failures >= attempt.settings.retries)
                return attempt.failures.Write("Outbox: delivery to %s failed: %s", m_receiver, error.what());
            const Duration pause = attempt.settings.retryPause * (1 << std::min(delivery.failures++, kMostDoublings));
            delivery.lastFailure = error.what();
            Add(std::move(delivery), pause);
        }
    }

    const std::string m_receiver;
    const std::shared_ptr<OutboxState> m_outbox;
    mutable std::mutex m_mutex;
    std::multimap<Duration, Delivery> m_waiting;  // by the time it is due, then in the order added
    std::set<std::string> m_summaries;            // of the idempotent ones
    std::atomic<bool> m_lastRound = false;
    Signal m_changed;
    Signal m_ended;
};

Lane::Lane(std::string receiver, std::shared_ptr<OutboxState> outbox)
    : m_queue(std::make_shared<Queue>(std::move(receiver), std::move(outbox))),
      m_thread(StartThread("outbox", [queue = m_queue](const std::stop_token& stop) {
          queue->Serve(stop);
          queue->MarkEnded();
      })) {}

bool Lane::Add(Delivery delivery) {
    return m_queue->Add(std::move(delivery), 0ms);
}

void Lane::ListInto(std::vector<WaitingDelivery>& waiting) const {
    m_queue->ListInto(waiting);
}

void Lane::BeginLastRound() {
    m_queue->BeginLastRound();
}

void Lane::Finish(Duration deadline) {
    m_queue->AwaitEnd(std::max(deadline - Clock::Monotonic(), 0ms));
    if (!m_thread.Stop(kTimeToBreakOff)) m_thread.Abandon();
    m_queue->ReportUndelivered();
}

}  // namespace ql
