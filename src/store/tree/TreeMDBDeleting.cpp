// Deleting sessions from a session tree store: they are chosen under the lock, and their logs go outside it.
#include <algorithm>

#include "core/Trace.h"
#include "platform/Clock.h"
#include "store/tree/TreeMDB.h"

namespace ql {
namespace {

constexpr size_t kLeavesBetweenReports = 256;

bool IsOlderThan(const NodeValues& leaf, int days, int64_t now) {
    if (days <= CTreeMDB::kAnyAge) return true;
    // An open session has no last time yet.
    const int32_t time = leaf.lastTime == 0 && leaf.Kind() == NodeKind::StartTime ? leaf.key : leaf.lastTime;
    return time != 0 && WholeDays(now - static_cast<uint32_t>(time)) >= days;
}

}  // namespace

DeleteResult CTreeMDB::DeleteSubtree(Ordering ordering, NodeId node, const DeleteProgress& progress) {
    return DeleteOlderThan(ordering, node, kAnyAge, progress);
}

DeleteResult CTreeMDB::DeleteOlderThan(Ordering ordering, NodeId node, int days, const DeleteProgress& progress) {
    return DeleteSessions(ordering, node, {}, days, progress);
}

DeleteResult CTreeMDB::DeleteStationNode(Ordering ordering, StationId station, const DeleteProgress& progress) {
    Flush();
    return DeleteSessions(ordering, kRootNode, {&station, 1}, kAnyAge, progress);
}

DeleteResult CTreeMDB::DeleteSessions(Ordering ordering, NodeId top, std::span<const int32_t> keys, int days,
                                      const DeleteProgress& progress) {
    std::vector<DoomedLeaf> chosen;
    std::vector<NodeId> bare;
    if (std::scoped_lock lock(m_treeMutex); Holds(top, ordering))
        Choose(top.offset, ordering, keys, days, chosen, bare);
    const DeleteResult result = Delete(chosen, progress);
    // A branch that damage to its list left without leaves goes with the others.
    const auto lock = LockForChange();
    for (const NodeId branch : bare)
        if (Holds(branch, ordering)) m_tree.DropBranch(branch.offset, ordering);
    return result;
}

void CTreeMDB::Choose(NodeOffset top, Ordering ordering, std::span<const int32_t> keys, int days,
                      std::vector<DoomedLeaf>& chosen, std::vector<NodeId>& bare) const {
    const NodeBlock& block = m_tree.Block();
    if (!keys.empty()) {
        // A station has a node for each of its users or host names, so a key may match several.
        for (const NodeId child : ChildrenOf(top, ordering))
            if (block[child.offset].values.key == keys.front())
                Choose(child.offset, ordering, keys.subspan(1), days, chosen, bare);
        return;
    }
    const int64_t now = Clock::Now();
    for (NodeOffset node = top; node != kNoNode; node = block.NextBelow(top, node, ordering)) {
        const NodeValues& values = block[node].values;
        if (!values.IsLeaf()) {
            if (node != kRootOffset && block.ChildCount(node, ordering) == 0) bare.push_back(block.IdOf(node));
            continue;
        }
        if (!IsOlderThan(values, days, now)) continue;
        const LogId log = m_kind == TreeKind::Sessions ? values.detail : kNoLog;
        chosen.push_back({block.IdOf(node), log, m_tree.CodeOf(node)});
    }
}

DeleteResult CTreeMDB::Delete(const std::vector<DoomedLeaf>& leaves, const DeleteProgress& progress) {
    DeleteResult result;
    std::vector<NodeId> withoutLog;
    for (size_t done = 0; done < leaves.size();) {
        withoutLog.clear();
        for (const size_t end = std::min(done + kLeavesBetweenReports, leaves.size()); done < end; ++done) {
            const DoomedLeaf& leaf = leaves[done];
            if (leaf.log == kNoLog || !m_deleteLog || m_deleteLog(leaf.log, leaf.code))
                withoutLog.push_back(leaf.id);
            else
                ++result.kept;
        }
        result.deleted += DropLeaves(withoutLog);
        if (progress && !progress(done, leaves.size())) break;
    }
    if (result.kept != 0)
        TraceWrite("MDB-%d kept %d session(s) whose logs could not be deleted.\r\n", m_kind, result.kept);
    return result;
}

size_t CTreeMDB::DropLeaves(std::span<const NodeId> leaves) {
    const auto lock = LockForChange();
    size_t dropped = 0;
    for (const NodeId leaf : leaves) {
        if (!m_tree.ContainsLeaf(leaf)) continue;
        m_tree.DeleteNode(leaf.offset);
        m_isFull = false;
        ++dropped;
    }
    return dropped;
}

}  // namespace ql
