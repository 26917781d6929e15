// The copies of nodes and records that a session tree store hands out.
#include <algorithm>

#include "store/tree/TreeMDB.h"

namespace ql {

bool CTreeMDB::IsEmpty() const {
    std::scoped_lock filing(m_filingMutex);
    std::scoped_lock lock(m_treeMutex, m_queueMutex);
    return m_tree.LeafCount() == 0 && m_queue.empty();
}

size_t CTreeMDB::LeafCount() const {
    std::scoped_lock lock(m_treeMutex);
    return m_tree.LeafCount();
}

size_t CTreeMDB::NodeCount() const {
    std::scoped_lock lock(m_treeMutex);
    return m_tree.Block().NodeCount();
}

bool CTreeMDB::Holds(NodeId node, Ordering ordering) const {
    const NodeBlock& block = m_tree.Block();
    return ordering >= 0 && ordering < kOrderings && block.Contains(node) && block.IsLinked(node.offset, ordering);
}

NodeInfo CTreeMDB::InfoOf(NodeOffset node, Ordering ordering) const {
    const NodeBlock& block = m_tree.Block();
    return {.id = block.IdOf(node),
            .parent = node == kRootOffset ? kRootNode : block.IdOf(block.Parent(node, ordering)),
            .values = block[node].values,
            .childCount = block.ChildCount(node, ordering)};
}

std::vector<NodeId> CTreeMDB::ChildrenOf(NodeOffset node, Ordering ordering) const {
    const NodeBlock& block = m_tree.Block();
    std::vector<NodeId> children;
    children.reserve(static_cast<size_t>(block.ChildCount(node, ordering)));
    for (NodeOffset at = block.FirstChild(node, ordering); at != kNoNode; at = block.Next(at, ordering))
        children.push_back(block.IdOf(at));
    return children;
}

std::vector<NodeId> CTreeMDB::LeavesOf(NodeOffset node, Ordering ordering) const {
    std::vector<NodeId> leaves;
    m_tree.ForEachLeaf(node, ordering, [&](NodeOffset leaf) { leaves.push_back(m_tree.Block().IdOf(leaf)); });
    return leaves;
}

std::optional<NodeInfo> CTreeMDB::GetNode(NodeId node, Ordering ordering) const {
    std::scoped_lock lock(m_treeMutex);
    if (!Holds(node, ordering)) return std::nullopt;
    return InfoOf(node.offset, ordering);
}

std::vector<NodeInfo> CTreeMDB::GetNodes(std::span<const NodeId> nodes, Ordering ordering) const {
    std::vector<NodeInfo> found;
    found.reserve(nodes.size());
    std::scoped_lock lock(m_treeMutex);
    for (const NodeId node : nodes)
        if (Holds(node, ordering)) found.push_back(InfoOf(node.offset, ordering));
    return found;
}

std::vector<NodeId> CTreeMDB::ListChildren(NodeId node, Ordering ordering) const {
    std::scoped_lock lock(m_treeMutex);
    return Holds(node, ordering) ? ChildrenOf(node.offset, ordering) : std::vector<NodeId>{};
}

std::vector<NodeId> CTreeMDB::ListLeaves(NodeId node, Ordering ordering) const {
    std::scoped_lock lock(m_treeMutex);
    return Holds(node, ordering) ? LeavesOf(node.offset, ordering) : std::vector<NodeId>{};
}

int32_t CTreeMDB::CountChildren(NodeId node, Ordering ordering) const {
    std::scoped_lock lock(m_treeMutex);
    return Holds(node, ordering) ? m_tree.Block().ChildCount(node.offset, ordering) : 0;
}

std::vector<NodeInfo> CTreeMDB::GetPath(NodeId node, Ordering ordering) const {
    std::scoped_lock lock(m_treeMutex);
    std::vector<NodeInfo> path;
    if (!Holds(node, ordering)) return path;
    for (; node != kRootNode; node = path.back().parent) path.push_back(InfoOf(node.offset, ordering));
    std::ranges::reverse(path);
    return path;
}

std::vector<NodeInfo> CTreeMDB::GetNextNodes(NodeId after, Ordering ordering, size_t count) const {
    std::scoped_lock lock(m_treeMutex);
    std::vector<NodeInfo> nodes;
    if (!Holds(after, ordering)) return nodes;
    for (NodeOffset node = after.offset; nodes.size() < count;) {
        node = m_tree.Block().NextBelow(kRootOffset, node, ordering);
        if (node == kNoNode) break;
        nodes.push_back(InfoOf(node, ordering));
    }
    return nodes;
}

std::optional<EventRecord> CTreeMDB::GetLeafRecord(NodeId leaf) const {
    std::scoped_lock lock(m_treeMutex);
    if (!m_tree.ContainsLeaf(leaf)) return std::nullopt;
    return m_tree.RecordOf(leaf.offset);
}

std::vector<EventRecord> CTreeMDB::CopyLeafRecords() const {
    std::scoped_lock lock(m_treeMutex);
    std::vector<EventRecord> records;
    records.reserve(m_tree.LeafCount());
    m_tree.ForEachLeaf(0, Ordering{}, [&](NodeOffset leaf) { records.push_back(m_tree.RecordOf(leaf)); });
    return records;
}

std::optional<NodeId> CTreeMDB::FindLeafOfLog(LogId log) const {
    std::scoped_lock lock(m_treeMutex);
    const NodeOffset leaf = m_tree.FindLeafOfLog(log);
    if (leaf == kNoNode) return std::nullopt;
    return m_tree.Block().IdOf(leaf);
}

LogId CTreeMDB::HighestLogId() const {
    std::scoped_lock lock(m_treeMutex);
    return m_tree.HighestLogId();
}

bool CTreeMDB::HasLog(NodeId node) const {
    std::scoped_lock lock(m_treeMutex);
    const NodeBlock& block = m_tree.Block();
    for (Ordering ordering = 0; ordering < kOrderings; ++ordering) {
        if (!Holds(node, ordering)) continue;
        for (NodeOffset at = node.offset; at != kNoNode; at = block.FirstChild(at, ordering))
            if (block[at].values.IsLeaf()) return m_tree.HasLog(block[at].values);
    }
    return false;
}

StationId CTreeMDB::GetServerValue(NodeId node, Ordering ordering) const {
    // No path holds two servers.
    for (const NodeInfo& level : GetPath(node, ordering))
        if (level.values.Kind() == NodeKind::Server) return level.values.extra;
    return 0;
}

}  // namespace ql
