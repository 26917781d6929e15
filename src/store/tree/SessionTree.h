// One session tree without its lock and thread: files records as leaves, ends them and removes them.
#pragma once

#include <functional>
#include <map>

#include "store/tree/NodeBlock.h"

namespace ql {

enum class NodeChange : uint8_t {
    Added,
    Ended,  ///< the leaf's flags, last time or log changed
    Removed,
};

class SessionTree {
public:
    /// Called while the node is linked in the ordering: after an addition, before a removal.
    using Listener = std::function<void(NodeChange, NodeOffset, Ordering)>;

    explicit SessionTree(TreeKind kind, NodeBlock block = {});

    void SetListener(Listener listener) { m_listener = std::move(listener); }
    const NodeBlock& Block() const { return m_block; }
    size_t LeafCount() const { return m_leafCount; }

    /// Ends the session's leaf when the record asks for that and there is one, else adds a leaf.
    /// False, and nothing changed, when the tree is full.
    bool FileRecord(const EventRecord& record, uint8_t flags);
    /// Adds a leaf whatever the flags say.
    bool InsertRecord(const EventRecord& record, uint8_t flags);
    /// Ends the oldest open leaf of the record's type, service, client, server and start time.
    bool MarkEnded(const EventRecord& session, int32_t now);
    /// Removes the leaf from every ordering, and with it the level nodes that it leaves empty.
    void DeleteNode(NodeOffset leaf);
    /// Removes a branch that has no children, and with it the level nodes that it leaves empty.
    void DropBranch(NodeOffset node, Ordering ordering) { Prune(node, ordering); }
    /// Lists the sessions of a log that is not there without it. Returns how many leaves named it.
    size_t ForgetLog(LogId log);

    /// The record from which the leaf could be filed again.
    EventRecord RecordOf(NodeOffset leaf) const;
    TreeCode CodeOf(NodeOffset leaf) const;
    bool ContainsLeaf(NodeId node) const { return m_block.Contains(node) && m_block[node.offset].values.IsLeaf(); }
    /// The first leaf filed with this log, or kNoNode.
    NodeOffset FindLeafOfLog(LogId log) const;
    LogId HighestLogId() const;
    bool HasLog(const NodeValues& leaf) const;

    /// Visits the leaves at or below `top`, depth first.
    template <typename Visitor>
    void ForEachLeaf(NodeOffset top, Ordering ordering, Visitor&& visit) const {
        for (NodeOffset node = top; node != kNoNode; node = m_block.NextBelow(top, node, ordering))
            if (m_block[node].values.IsLeaf()) visit(node);
    }
    /// Every leaf, those filed first in front. Across branches a loaded tree no longer knows that order exactly.
    std::vector<NodeOffset> LeavesByAge() const;

private:
    /// Open leaves are looked up below their parent in this ordering, whose paths tell most about a session.
    static constexpr Ordering kMergeOrdering = SessionsOrdering::kServers;

    struct OpenLeaf {
        NodeOffset parent = 0;
        int32_t key = 0;
        int32_t event = INT32_MIN;
        uint32_t serial = 0;
        NodeOffset node = 0;  ///< the leaves of a load share one serial

        auto operator<=>(const OpenLeaf&) const = default;
    };
    using LeafOfLog = std::pair<LogId, uint32_t>;  ///< with the leaf's serial
    /// A leaf of the load, which is still the leaf of its log while its serial is that of the load.
    struct StoredLeafOfLog {
        LogId log = kNoLog;
        NodeOffset node = kNoNode;

        auto operator<=>(const StoredLeafOfLog&) const = default;
    };

    void Adopt();
    /// The leaves of the log, those of the load first, while they are leaves of that log in some ordering.
    /// `visit` returns whether to go on.
    template <class Visit>
    void ForEachLeafOfLog(LogId log, Visit&& visit) const;
    bool IsStoredLeafOfLog(NodeOffset leaf, LogId log) const;
    /// Whether the entry still stands for its leaf, as it may not when the leaf came from a damaged file.
    bool IsAwaitingEnd(const std::pair<const OpenLeaf, NodeOffset>& entry) const;
    NodeOffset MakeParents(const EventRecord& record, TreeCode code, Ordering ordering);
    NodeOffset FindParent(const EventRecord& record, TreeCode code, Ordering ordering);
    bool Merge(const EventRecord& record, TreeCode code);
    NodeOffset FindOpenSession(const EventRecord& session, NodeOffset parent, std::span<const NodeKind> path);
    void End(NodeOffset leaf, int32_t lastTime);
    void Prune(NodeOffset node, Ordering ordering);

    bool OwnsLog(const NodeValues& leaf) const { return m_kind == TreeKind::Sessions && HasLog(leaf); }
    OpenLeaf OpenLeafKey(NodeOffset leaf) const;
    void Index(NodeOffset leaf);
    void Tell(NodeChange change, NodeOffset node, Ordering ordering) const;

    TreeKind m_kind;
    NodeBlock m_block;
    size_t m_leafCount = 0;
    std::vector<StoredLeafOfLog> m_storedLeavesByLog;  ///< in order
    std::map<LeafOfLog, NodeOffset> m_leavesByLog;     ///< those filed since the load
    std::map<OpenLeaf, NodeOffset> m_awaitingEnd;      ///< leaves whose end record may still come
    Listener m_listener;
};

}  // namespace ql
