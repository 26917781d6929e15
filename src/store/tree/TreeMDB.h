// The database behind a session tree: a worker files the queued records, and any thread reads copies of the nodes.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "core/SavedTable.h"
#include "platform/WorkerThread.h"
#include "store/tree/SessionTree.h"

namespace ql {

class TreeWatch;

/// Hears how many of the chosen sessions are dealt with, with no lock held; false stops the deletion.
using DeleteProgress = std::function<bool(size_t done, size_t total)>;

struct DeleteResult {
    size_t deleted = 0;
    size_t kept = 0;  ///< their logs are in use or could not be deleted; the user should be told
};

/// Every operation locks the store itself. An id of a node that is gone finds nothing and changes nothing.
class CTreeMDB final : public SavedTable {
public:
    /// Deletes a leaf's log; false when the log is still there.
    using LogDeleter = std::function<bool(LogId, TreeCode)>;
    using LeafFilter = std::function<bool(const NodeValues&)>;
    /// An age that takes every session, open or not; so does -1.
    static constexpr int kAnyAge = 0;

    /// The Blocks store never touches a log.
    explicit CTreeMDB(TreeKind kind, LogDeleter deleteLog = {});

    TreeKind Kind() const { return m_kind; }

    // Filing. It works without the thread too: Flush and saving file what is queued.
    void StartThread();
    void StopThread();
    void QueueSession(const EventRecord& record, uint8_t flags);
    void Flush();
    /// Lists the sessions of a log that is not there without it: those filed, and those queued or still to come.
    void ForgetLog(LogId log);
    /// Files the record at once as a new leaf. False when the store is full.
    bool InsertRecord(const EventRecord& record, uint8_t flags);
    /// Gives `target` a copy of each leaf that `wanted` accepts.
    void CopyTo(CTreeMDB& target, const LeafFilter& wanted);
    /// Ends the open leaf of the session now; only type, service, client, server and start time are read.
    bool MarkEnded(const EventRecord& session);

    std::string_view FileName() const override;
    /// Files what is queued first.
    ByteBuffer Save() const override;
    /// Also reads older versions. Queued records stay queued.
    bool Load(ByteView file) override;
    /// Maps a file of the current version: its nodes are read, and their links checked, as they are first used.
    LoadResult LoadFile(const Path& file) override;
    /// While nothing has changed since the file was loaded.
    bool IsSavedIn(const Path& file) const override;
    /// Forgets every node and queued record; the logs stay.
    void Clear() override;

    // Reading. Windows that follow changes use a TreeWatch.
    /// No leaf and no queued record.
    bool IsEmpty() const;
    size_t LeafCount() const;
    size_t NodeCount() const;
    /// Grows with every change.
    uint64_t Revision() const { return m_revision; }

    std::optional<NodeInfo> GetNode(NodeId node, Ordering ordering) const;
    /// Those of `nodes` that still exist.
    std::vector<NodeInfo> GetNodes(std::span<const NodeId> nodes, Ordering ordering) const;
    std::vector<NodeId> ListChildren(NodeId node, Ordering ordering) const;
    std::vector<NodeId> ListLeaves(NodeId node, Ordering ordering) const;
    int32_t CountChildren(NodeId node, Ordering ordering) const;
    /// From the top level down to the node itself.
    std::vector<NodeInfo> GetPath(NodeId node, Ordering ordering) const;
    /// Up to `count` nodes that follow `after` depth first, for searching in slices; fewer at the end.
    std::vector<NodeInfo> GetNextNodes(NodeId after, Ordering ordering, size_t count) const;

    /// All that the orderings together know of a leaf's session.
    std::optional<EventRecord> GetLeafRecord(NodeId leaf) const;
    /// The record of every leaf, as a copy taken under the lock.
    std::vector<EventRecord> CopyLeafRecords() const;
    std::optional<NodeId> FindLeafOfLog(LogId log) const;
    /// Of the logs that leaves name, be they on disk or not; -1 when there is none.
    LogId HighestLogId() const;
    /// Whether the node's first leaf has a log; in the Blocks store, whether a rule's event blocked it.
    bool HasLog(NodeId node) const;
    /// The proxy of the nearest server at or above the node, 0 for none.
    StationId GetServerValue(NodeId node, Ordering ordering) const;

    // Deleting. A session leaves all orderings together with its log, and emptied branches go with it.
    DeleteResult DeleteSubtree(Ordering ordering, NodeId node, const DeleteProgress& progress = {});
    DeleteResult DeleteOlderThan(Ordering ordering, NodeId node, int days, const DeleteProgress& progress = {});
    /// Below every top-level node of the station; the ordering must begin with clients or with servers.
    DeleteResult DeleteStationNode(Ordering ordering, StationId station, const DeleteProgress& progress = {});
    /// DeleteOlderThan for the node found by following `keys` down from `top`.
    DeleteResult DeleteSessions(Ordering ordering, NodeId top, std::span<const int32_t> keys, int days,
                                const DeleteProgress& progress = {});
    /// Removes the leaves without touching their logs; returns how many there were.
    size_t DropLeaves(std::span<const NodeId> leaves);

private:
    friend class TreeWatch;

    struct QueuedRecord {
        EventRecord record;
        uint8_t flags = 0;
        bool forgetsLog = false;  ///< stands for ForgetLog(record.logId)
    };
    struct DoomedLeaf {
        NodeId id;
        LogId log = kNoLog;
        TreeCode code;
    };

    void Run(const std::stop_token& stop);
    void Replace(SessionTree tree);
    DeleteResult Delete(const std::vector<DoomedLeaf>& leaves, const DeleteProgress& progress);

    auto LockForChange() { return std::scoped_lock(m_changeMutex, m_treeMutex); }

    // With the tree locked.
    bool Holds(NodeId node, Ordering ordering) const;
    NodeInfo InfoOf(NodeOffset node, Ordering ordering) const;
    std::vector<NodeId> ChildrenOf(NodeOffset node, Ordering ordering) const;
    std::vector<NodeId> LeavesOf(NodeOffset node, Ordering ordering) const;
    /// Also notes the branches below `top` that have no children.
    void Choose(NodeOffset top, Ordering ordering, std::span<const int32_t> keys, int days,
                std::vector<DoomedLeaf>& chosen, std::vector<NodeId>& bare) const;
    bool NoteFiling(bool filed);
    void File(const QueuedRecord& queued);
    EventRecord WithoutForgottenLog(EventRecord record) const;

    const TreeKind m_kind;
    const LogDeleter m_deleteLog;

    // Taken in this order.
    mutable std::mutex m_filingMutex;  ///< held from taking a batch until it is filed, which keeps records in order
    mutable std::mutex m_changeMutex;  ///< enough to read the nodes: a save holds only this, and keeps no reader out
    mutable std::mutex m_treeMutex;
    mutable std::mutex m_queueMutex;

    SessionTree m_tree;
    std::unordered_set<LogId> m_forgottenLogs;
    std::vector<TreeWatch*> m_watches;
    bool m_isFull = false;
    std::atomic<uint64_t> m_revision = 0;

    std::vector<QueuedRecord> m_queue;
    Signal m_queued;
    WorkerThread m_worker;
};

}  // namespace ql
