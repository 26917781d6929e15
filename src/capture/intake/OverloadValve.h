// Keeps the frames that wait in the packet pages and in the parsers' queues within one memory limit.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>

#include "capture/PacketBatch.h"
#include "platform/Clock.h"

namespace ql {

struct DeliveryModes {
    bool suspended = false;
    bool monitoredOnly = false;

    bool operator==(const DeliveryModes&) const = default;
};

// As the pages of a live adapter fill, the driver is told to deliver only monitored services, then nothing. The
// parsers' queues count only where memory truly runs out: a frame is refused while the pages and the queues together
// exceed the limit, and taken again as soon as they shrink. The queues stay within a share of the limit, beyond which
// frames wait in the pages, so the pages alone tell how far the analysis is behind; were the queues to narrow delivery
// too, a full one would drop every frame until half the limit is free. A file waits for room instead. The user's choice
// of either mode is kept apart, so neither undoes the other.
class OverloadValve {
public:
    struct Limits {
        size_t memory = 0;
        size_t reserve = 0;  // left free for the frames that are under way when delivery is suspended
        Duration warningInterval{};
    };

    // `apply` is called under the valve's lock. `warn` is not, and says whether it could raise the warning.
    OverloadValve(std::function<void(DeliveryModes)> apply, std::function<bool()> warn);

    // For a driver that has just been opened, with all its modes off.
    void Reset(Limits limits);

    void SetUserSuspended(bool on);
    void SetUserMonitoredOnly(bool on);

    // False, counting nothing, when a live frame finds the limit exceeded.
    bool AddPage(size_t bytes, bool forFile);
    void RemovePage(size_t bytes);
    BacklogTicket AddQueued(size_t bytes);
    size_t BytesInUse() const;

    // Warns when much of the limit has been in use for long.
    void CheckNetworkOverload();

    bool WaitForFileRoom(Duration timeout);
    // A small frame takes far more room as a packet than in a page, so only this much is moved on to the parsers.
    size_t QueueLimit() const;
    // Both are false at a stop request.
    bool WaitForQueueRoom(const std::stop_token& stop);
    bool WaitUntilQueuesEmpty(const std::stop_token& stop);

private:
    friend BacklogReturn;

    size_t InUse() const { return m_pageBytes + m_queuedBytes; }
    void Remove(size_t& counter, size_t bytes);
    size_t FileBacklog() const;
    void ClearOverloadTimes();
    bool IsWarningDue() const;
    void ApplyModes();

    const std::function<void(DeliveryModes)> m_apply;
    const std::function<bool()> m_warn;

    mutable std::mutex m_mutex;
    std::condition_variable_any m_shrunk;
    std::condition_variable m_halfEmpty;
    Limits m_limits;
    size_t m_pageBytes = 0;
    size_t m_queuedBytes = 0;
    DeliveryModes m_byUser;
    DeliveryModes m_byLoad;
    DeliveryModes m_applied;
    std::optional<Duration> m_overloadedSince;
    std::optional<Duration> m_lastWarning;
};

}  // namespace ql
