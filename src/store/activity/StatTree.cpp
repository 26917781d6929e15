/*
 * Moves records from a bounded queue through a batch into the activity tree, and passes the
 * resulting samples to the observer. Producers hold only the queue lock while they add; Flush,
 * called by the worker or by any other thread, swaps the queue out and counts it in portions.
 * Where locks nest, the counting mutex comes before the tree or queue mutex. Readers take only the
 * tree lock and sort their copy after releasing it.
 */
#include "store/activity/StatTree.h"

#include <unistd.h>

#include <algorithm>

#include "core/Trace.h"
#include "store/activity/ActivityFile.h"
#include "store/activity/ActivityTree.h"
#include "store/activity/OtherActivityFile.h"

namespace ql {
namespace {

constexpr size_t kRecordsWorthAWake = 2048;
constexpr Duration kLongestWait = 200ms;
constexpr size_t kRecordsPerLock = 1024;
constexpr Seconds kAgingInterval = 600;

}  // namespace

CStatTree::CStatTree(ActivityObserver* observer, OtherActivityFile* agedRows)
    : m_observer(observer), m_agedRows(agedRows), m_lastAging(Clock::Now()), m_tree(std::make_unique<ActivityTree>()) {}

CStatTree::~CStatTree() = default;

void CStatTree::StartThread() {
    if (!m_worker.Running()) m_worker = ql::StartThread("activity", [this](const std::stop_token& stop) { Run(stop); });
}

void CStatTree::StopThread() {
    m_worker.Stop();
    // Whatever the worker left in the queue is counted here, on the caller's thread.
    Flush();
}

void CStatTree::Run(const std::stop_token& stop) {
    TraceWrite("StatTree thread started. ID = %x\r\n", gettid());
    while (!stop.stop_requested()) {
        m_wake.Wait(kLongestWait, stop);
        Flush();
    }
}

void CStatTree::Enqueue(std::span<const ActivityRecord> records, WhenFull whenFull) {
    std::unique_lock lock(m_queueMutex);
    // Nearly always the whole page fits, and is added at once.
    if (const size_t before = m_queue.size(); before + records.size() <= kQueueLimit) {
        m_queue.insert(m_queue.end(), records.begin(), records.end());
        // The signal is set only when the queue crosses 2048 records, not for each page after
        // that. A smaller queue is picked up when the wait of 200 ms runs out.
        if (before < kRecordsWorthAWake && m_queue.size() >= kRecordsWorthAWake) m_wake.Set();
        return;
    }
    for (const ActivityRecord& record : records) {
        if (m_queue.size() >= kQueueLimit && whenFull == WhenFull::Drop) {
            ++m_dropped;
            continue;
        }
        // Flush takes the queue mutex itself, so the lock must be released around it. Other
        // producers may fill the queue again meanwhile, hence the loop.
        while (m_queue.size() >= kQueueLimit) {
            lock.unlock();
            Flush();
            lock.lock();
        }
        m_queue.push_back(record);
        if (m_queue.size() == kRecordsWorthAWake) m_wake.Set();
    }
}

void CStatTree::Flush() {
    const std::scoped_lock counting(m_countingMutex);
    m_batch.clear();
    {
        const std::scoped_lock lock(m_queueMutex);
        // The swap hands the queue the emptied batch with its capacity, and producers are held up
        // only for that moment.
        m_batch.swap(m_queue);
    }
    const Seconds now = Clock::Now();
    // The tree lock is taken anew for each 1024 records, so that readers get a turn during a large
    // batch.
    for (size_t first = 0; first < m_batch.size(); first += kRecordsPerLock)
        Count(std::span(m_batch).subspan(first, std::min(kRecordsPerLock, m_batch.size() - first)), now);
    // A clock that was set back also starts aging, and AgeNodes then takes the new time as its
    // base.
    if (now - m_lastAging >= kAgingInterval || now < m_lastAging) AgeNodes(now);
}

void CStatTree::Count(std::span<const ActivityRecord> records, Seconds now) {
    m_samples.clear();
    {
        const std::scoped_lock lock(m_treeMutex);
        for (const ActivityRecord& record : records) m_samples.push_back(m_tree->Count(record, now));
    }
    // The tree lock is free by now but the counting mutex is still held, so an observer must not
    // call Flush or Clear.
    if (m_observer) m_observer->Evaluate(m_samples);
}

void CStatTree::AgeNodes(Seconds now) {
    m_lastAging = now;
    std::unique_lock lock(m_treeMutex);
    const std::vector<ActivityRow> removed = m_tree->RemoveIdle(now);
    if (removed.empty()) return;
    lock.unlock();
    if (m_agedRows) m_agedRows->Append(removed);
}

Changes<ActivityRow> CStatTree::ChangesSince(RevisionNumber seen) const {
    std::unique_lock lock(m_treeMutex);
    Changes<ActivityRow> changes = m_tree->ChangesSince(seen);
    lock.unlock();
    std::ranges::sort(changes.rows, {}, &ActivityRow::id);
    return changes;
}

ByteBuffer CStatTree::Save() const {
    std::unique_lock lock(m_treeMutex);
    std::vector<StoredActivity> leaves = m_tree->Export();
    lock.unlock();
    std::ranges::sort(leaves, {}, [](const StoredActivity& leaf) { return leaf.row.id; });
    return WriteActivityFile(leaves);
}

bool CStatTree::Load(ByteView file) {
    const auto leaves = ReadActivityFile(file);
    if (!leaves) return false;
    const std::scoped_lock lock(m_treeMutex);
    m_tree->Restore(*leaves);
    return true;
}

void CStatTree::Clear() {
    // Waits for a batch that is being counted. Without this, records already swapped out of the
    // queue would reach the tree after it was emptied.
    const std::scoped_lock counting(m_countingMutex);
    const std::scoped_lock lock(m_treeMutex, m_queueMutex);
    m_queue.clear();
    m_tree->Restore({});
}

}  // namespace ql
