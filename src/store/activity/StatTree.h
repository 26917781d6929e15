// The recent activity of the network: who used which service of whom. A worker counts the analyzer's records
// and hands a sample of each to the detection.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "core/SavedTable.h"
#include "platform/Prefetch.h"
#include "platform/WorkerThread.h"
#include "store/Changes.h"
#include "store/activity/Activity.h"

namespace ql {

class ActivityTree;
class OtherActivityFile;

enum class WhenFull {
    Drop,  ///< for live traffic, which cannot wait
    Wait,  ///< for a capture file
};

/// Locks itself. It works without its thread too: Flush counts what is queued.
class CStatTree final : public SavedTable {
public:
    static constexpr size_t kQueueLimit = 65'536;

    /// Both are optional, and must outlive the tree. `agedRows` gets the rows that go for being idle.
    explicit CStatTree(ActivityObserver* observer = nullptr, OtherActivityFile* agedRows = nullptr);
    ~CStatTree() override;

    void StartThread();
    /// Counts what is queued first.
    void StopThread();

    void Enqueue(const ActivityRecord& record, WhenFull whenFull = WhenFull::Drop) {
        Enqueue(std::span(&record, 1), whenFull);
    }
    /// In their order, under one lock.
    void Enqueue(std::span<const ActivityRecord> records, WhenFull whenFull);
    /// Counts the queued records, and removes idle rows when that is due.
    void Flush();
    uint64_t DroppedRecords() const { return m_dropped; }

    Changes<ActivityRow> ChangesSince(RevisionNumber seen) const;
    /// By ascending id.
    std::vector<ActivityRow> GetRows() const { return ChangesSince(0).rows; }
    /// Forgets every row and queued record.
    void Reset() { Clear(); }

    std::string_view FileName() const override { return "RecentSrv.dat"; }
    ByteBuffer Save() const override;
    bool Load(ByteView file) override;
    void Clear() override;

private:
    void Run(const std::stop_token& stop);
    void Count(std::span<const ActivityRecord> records, Seconds now);
    void AgeNodes(Seconds now);

    ActivityObserver* const m_observer;
    OtherActivityFile* const m_agedRows;

    std::mutex m_countingMutex;  ///< taken first; guards the next three members
    std::vector<ActivityRecord> m_batch;
    std::vector<ActivitySample> m_samples;
    Seconds m_lastAging;

    mutable std::mutex m_treeMutex;
    const std::unique_ptr<ActivityTree> m_tree;

    alignas(kCacheLine) std::mutex m_queueMutex;  ///< the analyzer takes it for each page, so it has a cache line apart
    std::vector<ActivityRecord> m_queue;
    std::atomic<uint64_t> m_dropped = 0;

    Signal m_wake;
    WorkerThread m_worker;
};

}  // namespace ql
