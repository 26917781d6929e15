#include "store/tree/SessionTree.h"

#include <algorithm>

namespace ql {
namespace {

constexpr size_t kMostNodesOfARecord = kOrderings * 4 + 1;

bool MayMerge(uint8_t flags) {
    return (flags & TreeFlag::kNeverMerge) == 0;
}

}  // namespace

SessionTree::SessionTree(TreeKind kind, NodeBlock block) : m_kind(kind), m_block(std::move(block)) {
    Adopt();
}

// Only the stored node itself is read here: its links are checked when a walk first needs them.
void SessionTree::Adopt() {
    std::vector<NodeOffset> bare;
    m_block.Adopt([&](NodeOffset node, const TreeNode& stored) {
        const NodeValues& values = stored.values;
        if (values.IsLeaf()) {
            ++m_leafCount;
            if (OwnsLog(values)) m_storedLeavesByLog.push_back({LogId{values.detail}, node});
            if (!values.IsEnded()) m_awaitingEnd.emplace_hint(m_awaitingEnd.end(), OpenLeafKey(node), node);
        } else if (values.Kind() != NodeKind::Free) {
            for (const NodeLinks& links : stored.links)
                if (links.parent != kNoNode && links.firstChild == kNoNode) bare.push_back(node);
        }
    });
    // Logs are numbered in the order of filing, so the leaves are mostly in order already.
    if (!std::ranges::is_sorted(m_storedLeavesByLog)) std::ranges::sort(m_storedLeavesByLog);
    // Branches are deleted through their leaves, so a stored branch without any could never go.
    for (const NodeOffset node : bare)
        for (Ordering ordering = 0; ordering < kOrderings; ++ordering)
            if (m_block.IsLinked(node, ordering)) Prune(node, ordering);
}

bool SessionTree::FileRecord(const EventRecord& record, uint8_t flags) {
    const bool endsSession = (flags & TreeFlag::kEnded) != 0 && MayMerge(flags);
    return (endsSession && Merge(record, TreeCodeOf(m_kind, record))) || InsertRecord(record, flags);
}

bool SessionTree::InsertRecord(const EventRecord& record, uint8_t flags) {
    const TreeCode code = TreeCodeOf(m_kind, record);
    const auto path = LevelPath(m_kind, code, 0);
    if (path.empty()) return true;
    if (!m_block.Reserve(kMostNodesOfARecord)) return false;

    const NodeOffset leaf = m_block.AllocNode(LeafOf(m_kind, path.back(), record, flags));
    for (Ordering ordering = 0; ordering < kOrderings; ++ordering) {
        m_block.InsertNode(leaf, MakeParents(record, code, ordering), kNoNode, ordering);
        Tell(NodeChange::Added, leaf, ordering);
    }
    Index(leaf);
    return true;
}

NodeOffset SessionTree::MakeParents(const EventRecord& record, TreeCode code, Ordering ordering) {
    const auto path = LevelPath(m_kind, code, ordering);
    NodeOffset parent = kRootOffset;
    for (const NodeKind kind : path.first(path.size() - 1)) {
        const NodeValues level = LevelNodeOf(m_kind, kind, record);
        const NodeBlock::Place place = m_block.FindLevel(parent, ordering, SiblingKey::Of(level));
        const NodeOffset node = place.found ? place.node : m_block.AllocNode(level);
        if (!place.found) {
            m_block.InsertNode(node, parent, place.node, ordering);
            Tell(NodeChange::Added, node, ordering);
        }
        parent = node;
    }
    return parent;
}

NodeOffset SessionTree::FindParent(const EventRecord& record, TreeCode code, Ordering ordering) {
    const auto path = LevelPath(m_kind, code, ordering);
    NodeOffset parent = kRootOffset;
    for (const NodeKind kind : path.first(path.size() - 1)) {
        const auto place = m_block.FindLevel(parent, ordering, SiblingKey::Of(LevelNodeOf(m_kind, kind, record)));
        if (!place.found) return kNoNode;
        parent = place.node;
    }
    return parent;
}

bool SessionTree::Merge(const EventRecord& record, TreeCode code) {
    const auto path = LevelPath(m_kind, code, kMergeOrdering);
    if (path.empty()) return false;
    const NodeValues wanted = LeafOf(m_kind, path.back(), record, 0);
    bool merged = false;
    const auto mergeInto = [&](NodeOffset leaf) {
        m_awaitingEnd.erase(OpenLeafKey(leaf));
        End(leaf, std::max(int32_t{m_block[leaf].values.lastTime}, record.lastTime));
        merged = true;
    };

    if (OwnsLog(wanted)) {
        // A session that several rules matched has a leaf for each, and they all end with it.
        ForEachLeafOfLog(wanted.detail, [&](NodeOffset leaf) {
            if (m_block[leaf].values.Kind() == wanted.Kind()) mergeInto(leaf);
            return true;
        });
    } else if (const NodeOffset parent = FindParent(record, code, kMergeOrdering); parent != kNoNode) {
        auto oldest = m_awaitingEnd.lower_bound({parent, wanted.key, wanted.origin, 0, 0});
        for (; oldest != m_awaitingEnd.end() && oldest->first.parent == parent && oldest->first.key == wanted.key &&
               oldest->first.event == wanted.origin;) {
            if (IsAwaitingEnd(*oldest)) {
                mergeInto(oldest->second);
                break;
            }
            oldest = m_awaitingEnd.erase(oldest);
        }
    }
    return merged;
}

bool SessionTree::MarkEnded(const EventRecord& session, int32_t now) {
    const auto path = LevelPath(m_kind, TreeCodeOf(m_kind, session), kMergeOrdering);
    if (m_kind != TreeKind::Sessions || path.empty() || path.back() != NodeKind::StartTime) return false;
    const NodeOffset leaf = FindOpenSession(session, kRootOffset, path);
    if (leaf != kNoNode) End(leaf, now);
    return leaf != kNoNode;
}

NodeOffset SessionTree::FindOpenSession(const EventRecord& session, NodeOffset parent, std::span<const NodeKind> path) {
    const NodeKind kind = path.front();
    const NodeValues wanted = LevelNodeOf(m_kind, kind, session);
    if (path.size() == 1) {
        auto at = m_awaitingEnd.lower_bound({.parent = parent, .key = wanted.key});
        for (; at != m_awaitingEnd.end() && at->first.parent == parent && at->first.key == wanted.key; ++at)
            if (IsAwaitingEnd(*at) && !m_block[at->second].values.IsEnded()) return at->second;
        return kNoNode;
    }

    // The caller knows neither users nor host names, and a station has a node for each.
    const bool anyKey = kind == NodeKind::User;
    SiblingKey first = SiblingKey::Of(wanted);
    first.detail = INT32_MIN;
    NodeOffset node =
        anyKey ? m_block.FirstChild(parent, kMergeOrdering) : m_block.FindLevel(parent, kMergeOrdering, first).node;
    for (; node != kNoNode; node = m_block.Next(node, kMergeOrdering)) {
        if (!anyKey && m_block[node].values.key != wanted.key) break;
        if (const NodeOffset leaf = FindOpenSession(session, node, path.subspan(1)); leaf != kNoNode) return leaf;
    }
    return kNoNode;
}

void SessionTree::End(NodeOffset leaf, int32_t lastTime) {
    NodeValues& values = m_block.Values(leaf);
    values.flags |= TreeFlag::kEnded;
    values.lastTime = lastTime;
    for (Ordering ordering = 0; ordering < kOrderings; ++ordering)
        if (m_block.IsLinked(leaf, ordering)) Tell(NodeChange::Ended, leaf, ordering);
}

void SessionTree::DeleteNode(NodeOffset leaf) {
    m_awaitingEnd.erase(OpenLeafKey(leaf));
    m_leavesByLog.erase({LogId{m_block[leaf].values.detail}, m_block.IdOf(leaf).serial});
    --m_leafCount;
    for (Ordering ordering = 0; ordering < kOrderings; ++ordering) {
        if (!m_block.IsLinked(leaf, ordering)) continue;
        const NodeOffset parent = m_block.Parent(leaf, ordering);
        Tell(NodeChange::Removed, leaf, ordering);
        m_block.UnlinkNode(leaf, ordering);
        Prune(parent, ordering);
    }
    m_block.FreeNode(leaf);
}

size_t SessionTree::ForgetLog(LogId log) {
    size_t count = 0;
    ForEachLeafOfLog(log, [&](NodeOffset leaf) {
        m_block.Values(leaf).detail = kNoLog;
        for (Ordering ordering = 0; ordering < kOrderings; ++ordering)
            if (m_block.IsLinked(leaf, ordering)) Tell(NodeChange::Ended, leaf, ordering);
        ++count;
        return true;
    });
    const auto first = m_leavesByLog.lower_bound({log, 0});
    auto last = first;
    while (last != m_leavesByLog.end() && last->first.first == log) ++last;
    m_leavesByLog.erase(first, last);
    return count;
}

void SessionTree::Prune(NodeOffset node, Ordering ordering) {
    while (node != kRootOffset && m_block.ChildCount(node, ordering) == 0) {
        const NodeOffset parent = m_block.Parent(node, ordering);
        Tell(NodeChange::Removed, node, ordering);
        m_block.UnlinkNode(node, ordering);
        m_block.FreeNode(node);
        node = parent;
    }
}

EventRecord SessionTree::RecordOf(NodeOffset leaf) const {
    EventRecord record{};
    for (Ordering ordering = 0; ordering < kOrderings; ++ordering)
        for (NodeOffset node = m_block.Parent(leaf, ordering); node > kRootOffset;
             node = m_block.Parent(node, ordering))
            FillFromNode(m_block[node].values, record);
    FillFromNode(m_block[leaf].values, record);
    return record;
}

TreeCode SessionTree::CodeOf(NodeOffset leaf) const {
    for (NodeOffset node = leaf; node > kRootOffset; node = m_block.Parent(node, SessionsOrdering::kServices))
        if (m_block[node].values.Kind() == NodeKind::Protocol) return {m_block[node].values.key};
    return {};
}

std::vector<NodeOffset> SessionTree::LeavesByAge() const {
    std::vector<NodeOffset> leaves;
    leaves.reserve(m_leafCount);
    ForEachLeaf(kRootOffset, 0, [&](NodeOffset leaf) { leaves.push_back(leaf); });
    std::ranges::sort(leaves, {}, [this](NodeOffset leaf) { return std::pair(m_block.IdOf(leaf).serial, leaf); });
    return leaves;
}

NodeOffset SessionTree::FindLeafOfLog(LogId log) const {
    NodeOffset found = kNoNode;
    ForEachLeafOfLog(log, [&](NodeOffset leaf) {
        found = leaf;
        return false;
    });
    return found;
}

LogId SessionTree::HighestLogId() const {
    const LogId filed = m_leavesByLog.empty() ? kNoLog : m_leavesByLog.rbegin()->first.first;
    // Stored leaves are not checked here: a log that a damaged node names is only passed by.
    for (auto at = m_storedLeavesByLog.rbegin(); at != m_storedLeavesByLog.rend() && at->log > filed; ++at) {
        const NodeValues& leaf = m_block[at->node].values;
        if (m_block.IsFromLoad(at->node) && leaf.IsLeaf() && leaf.detail == at->log) return at->log;
    }
    return filed;
}

template <class Visit>
void SessionTree::ForEachLeafOfLog(LogId log, Visit&& visit) const {
    for (auto at = std::ranges::lower_bound(m_storedLeavesByLog, StoredLeafOfLog{log, kNoNode});
         at != m_storedLeavesByLog.end() && at->log == log; ++at)
        if (IsStoredLeafOfLog(at->node, log) && !visit(at->node)) return;
    for (auto at = m_leavesByLog.lower_bound({log, 0}); at != m_leavesByLog.end() && at->first.first == log; ++at)
        if (!visit(at->second)) return;
}

bool SessionTree::IsStoredLeafOfLog(NodeOffset leaf, LogId log) const {
    const NodeValues& values = m_block[leaf].values;
    if (!m_block.IsFromLoad(leaf) || !values.IsLeaf() || values.detail != log) return false;
    for (Ordering ordering = 0; ordering < kOrderings; ++ordering)
        if (m_block.IsLinked(leaf, ordering)) return true;
    return false;
}

bool SessionTree::IsAwaitingEnd(const std::pair<const OpenLeaf, NodeOffset>& entry) const {
    const NodeOffset leaf = entry.second;
    return m_block.IdOf(leaf).serial == entry.first.serial && m_block[leaf].values.IsLeaf() &&
           m_block.IsLinked(leaf, kMergeOrdering) && m_block.Parent(leaf, kMergeOrdering) == entry.first.parent;
}

bool SessionTree::HasLog(const NodeValues& leaf) const {
    return leaf.detail != (m_kind == TreeKind::Sessions ? kNoLog : 0);
}

SessionTree::OpenLeaf SessionTree::OpenLeafKey(NodeOffset leaf) const {
    const NodeValues& values = m_block[leaf].values;
    return {m_block[leaf].links[kMergeOrdering].parent, values.key, values.origin, m_block.IdOf(leaf).serial, leaf};
}

void SessionTree::Index(NodeOffset leaf) {
    const NodeValues& values = m_block[leaf].values;
    ++m_leafCount;
    if (OwnsLog(values))
        m_leavesByLog.emplace_hint(m_leavesByLog.end(), LeafOfLog{LogId{values.detail}, m_block.IdOf(leaf).serial},
                                   leaf);
    if (!values.IsEnded()) m_awaitingEnd.emplace_hint(m_awaitingEnd.end(), OpenLeafKey(leaf), leaf);
}

void SessionTree::Tell(NodeChange change, NodeOffset node, Ordering ordering) const {
    if (m_listener) m_listener(change, node, ordering);
}

}  // namespace ql
