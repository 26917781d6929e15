#include "capture/intake/OverloadValve.h"

#include <algorithm>
#include <utility>

namespace ql {
namespace {

constexpr Duration kToleratedOverload = 300s;
constexpr size_t kQueueShare = 4;
// Enough to keep every thread busy, and little enough to stay in the processor's cache.
constexpr size_t kFileBacklog = 4 << 20;

}  // namespace

void BacklogReturn::operator()(OverloadValve* valve) const {
    valve->Remove(valve->m_queuedBytes, bytes);
}

OverloadValve::OverloadValve(std::function<void(DeliveryModes)> apply, std::function<bool()> warn)
    : m_apply(std::move(apply)), m_warn(std::move(warn)) {}

void OverloadValve::Reset(Limits limits) {
    const std::lock_guard lock(m_mutex);
    m_limits = limits;
    m_limits.reserve = std::min(limits.reserve, limits.memory / 4);
    m_byUser = m_byLoad = m_applied = {};
    m_overloadedSince.reset();
}

void OverloadValve::SetUserSuspended(bool on) {
    const std::lock_guard lock(m_mutex);
    if (std::exchange(m_byUser.suspended, on) && !on) ClearOverloadTimes();
    ApplyModes();
}

void OverloadValve::SetUserMonitoredOnly(bool on) {
    const std::lock_guard lock(m_mutex);
    m_byUser.monitoredOnly = on;
    ApplyModes();
}

bool OverloadValve::AddPage(size_t bytes, bool forFile) {
    {
        const std::lock_guard lock(m_mutex);
        if (!forFile && InUse() > m_limits.memory) return false;
        m_pageBytes += bytes;
        if (forFile) return true;
        if (m_pageBytes < m_limits.memory / 2) {
            m_overloadedSince.reset();  // an overload must last without a break to be warned of
            return true;
        }

        m_byLoad.monitoredOnly = true;
        if (m_pageBytes >= m_limits.memory - m_limits.reserve) m_byLoad.suspended = true;
        if (!m_overloadedSince) m_overloadedSince = Clock::Monotonic();
        ApplyModes();
    }
    CheckNetworkOverload();
    return true;
}

void OverloadValve::RemovePage(size_t bytes) {
    Remove(m_pageBytes, bytes);
}

BacklogTicket OverloadValve::AddQueued(size_t bytes) {
    const std::lock_guard lock(m_mutex);
    m_queuedBytes += bytes;
    return {this, BacklogReturn{bytes}};
}

size_t OverloadValve::BytesInUse() const {
    const std::lock_guard lock(m_mutex);
    return InUse();
}

void OverloadValve::CheckNetworkOverload() {
    if (!IsWarningDue() || !m_warn()) return;
    const std::lock_guard lock(m_mutex);
    m_lastWarning = Clock::Monotonic();
}

bool OverloadValve::WaitForFileRoom(Duration timeout) {
    std::unique_lock lock(m_mutex);
    const auto hasRoom = [this] { return InUse() <= FileBacklog(); };
    return hasRoom() || m_halfEmpty.wait_for(lock, timeout, hasRoom);
}

size_t OverloadValve::FileBacklog() const {
    return std::min(kFileBacklog, m_limits.memory / 4);
}

size_t OverloadValve::QueueLimit() const {
    const std::lock_guard lock(m_mutex);
    return m_limits.memory / kQueueShare;
}

bool OverloadValve::WaitForQueueRoom(const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    return m_shrunk.wait(lock, stop, [this] { return m_queuedBytes <= m_limits.memory / kQueueShare; });
}

bool OverloadValve::WaitUntilQueuesEmpty(const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    return m_shrunk.wait(lock, stop, [this] { return m_queuedBytes == 0; });
}

void OverloadValve::Remove(size_t& counter, size_t bytes) {
    const std::lock_guard lock(m_mutex);
    counter -= bytes;
    if (m_pageBytes <= m_limits.memory / 2 && std::exchange(m_byLoad.suspended, false)) ClearOverloadTimes();
    if (m_pageBytes <= m_limits.memory / 3) {
        m_byLoad.monitoredOnly = false;
        m_overloadedSince.reset();
    }
    ApplyModes();
    m_shrunk.notify_all();
    // Waking the reader costs about as much as parsing a page, so it is woken for many.
    if (InUse() <= FileBacklog() / 2) m_halfEmpty.notify_all();
}

// After a resume, a new overload is warned of as if it were the first.
void OverloadValve::ClearOverloadTimes() {
    m_overloadedSince.reset();
    m_lastWarning.reset();
}

bool OverloadValve::IsWarningDue() const {
    const std::lock_guard lock(m_mutex);
    const Duration now = Clock::Monotonic();
    return m_pageBytes >= m_limits.memory / 2 && m_overloadedSince && now - *m_overloadedSince > kToleratedOverload &&
           (!m_lastWarning || now - *m_lastWarning > m_limits.warningInterval);
}

void OverloadValve::ApplyModes() {
    const DeliveryModes wanted{.suspended = m_byUser.suspended || m_byLoad.suspended,
                               .monitoredOnly = m_byUser.monitoredOnly || m_byLoad.monitoredOnly};
    if (std::exchange(m_applied, wanted) != wanted) m_apply(wanted);
}

}  // namespace ql
