#include "store/tree/NodeBlock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <new>

#include "platform/Error.h"
#include "platform/HugePages.h"

namespace ql {
namespace {

constexpr int32_t kChildrenWorthAMap = 4;
constexpr size_t kLargeBlock = 100'000;
constexpr uint8_t kSeenFree = 1 << kOrderings;

/// One sequence for all blocks, so that an id from before a load or a clear names nothing afterwards.
uint32_t NextSerial() {
    static std::atomic<uint32_t> last;
    const uint32_t serial = last.fetch_add(1, std::memory_order_relaxed) + 1;
    return serial != 0 ? serial : NextSerial();
}

TreeNode EmptyRoot() {
    TreeNode root;
    root.values = {0xFF, -1, -1, -1, -1, -1, 0xFF};
    root.itemHandle = -1;
    return root;
}

void Require(bool condition, const char* problem) {
    if (!condition) throw Error(problem);
}

}  // namespace

NodeBlock::NodeBlock() : m_nodes{EmptyRoot()}, m_index(1) {}

NodeBlock::NodeBlock(std::vector<TreeNode> nodes, NodeOffset freeHead)
    : m_nodes(std::move(nodes)), m_index(m_nodes.size()), m_freeHead(freeHead) {
    Require(!m_nodes.empty() && m_nodes.size() <= kMaxNodes, "the number of nodes is impossible");
    TreeNode root = EmptyRoot();
    for (Ordering ordering = 0; ordering < kOrderings; ++ordering)
        root.links[ordering].firstChild = m_nodes[0].links[ordering].firstChild;
    m_nodes[0] = root;

    std::vector<uint8_t> seen(m_nodes.size());  // one bit per ordering, and kSeenFree
    AdoptFreeList(seen);
    for (Ordering ordering = 0; ordering < kOrderings; ++ordering) AdoptOrdering(ordering, seen);

    for (size_t slot = 1; slot < m_nodes.size(); ++slot) {
        TreeNode& node = m_nodes[slot];
        node.values.flags &= ~TreeFlag::kShown;
        node.itemHandle = 0;
        // Links that no walk has checked must never be followed.
        for (Ordering ordering = 0; ordering < kOrderings; ++ordering)
            if ((seen[slot] & (1 << ordering)) == 0) node.links[ordering] = {};
        if (seen[slot] == 0) FreeNode(static_cast<NodeOffset>(slot) * kNodeSize);
    }
}

void NodeBlock::CheckOffset(NodeOffset node) const {
    Require(node > 0 && node % kNodeSize == 0 && Slot(node) < m_nodes.size(), "a link points outside the tree");
}

void NodeBlock::AdoptFreeList(std::vector<uint8_t>& seen) {
    for (NodeOffset node = m_freeHead; node != kNoNode; node = Values(node).key) {
        CheckOffset(node);
        Require(seen[Slot(node)] == 0 && Values(node).Kind() == NodeKind::Free, "the list of free nodes is damaged");
        seen[Slot(node)] = kSeenFree;
        ++m_freeCount;
    }
}

void NodeBlock::AdoptOrdering(Ordering ordering, std::vector<uint8_t>& seen) {
    constexpr int kMaxDepth = 8;
    // Sibling lists lie all over a large block, so nearly every step is a cache miss. Walking several lists in turns,
    // each fetching its next node ahead, lets those misses overlap.
    constexpr size_t kWalks = 16;
    struct Walk {
        NodeOffset parent;
        int depth;
        NodeOffset node;
    };
    const auto bit = static_cast<uint8_t>(1 << ordering);
    const auto fetchAhead = [&](NodeOffset node) {
        if (node <= 0 || Slot(node) >= m_nodes.size()) return;
        __builtin_prefetch(&m_nodes[Slot(node)]);
        __builtin_prefetch(&m_index[Slot(node)], 1);
        __builtin_prefetch(&seen[Slot(node)], 1);
    };
    std::vector<std::pair<NodeOffset, int>> parents{{kRootOffset, 0}};
    std::array<Walk, kWalks> walks;
    size_t active = 0;
    while (true) {
        while (active < kWalks && !parents.empty()) {
            const auto [parent, depth] = parents.back();
            parents.pop_back();
            Require(depth < kMaxDepth, "the tree is too deep");
            const NodeOffset first = Links(parent, ordering).firstChild;
            if (first == kNoNode) continue;
            fetchAhead(first);
            walks[active++] = {parent, depth, first};
        }
        if (active == 0) return;
        for (size_t at = 0; at < active;) {
            Walk& walk = walks[at];
            const NodeOffset node = walk.node;
            CheckOffset(node);
            Children& children = ChildrenOf(walk.parent, ordering);
            const NodeLinks& links = Links(node, ordering);
            const bool isLeaf = Values(node).IsLeaf();
            uint8_t& marks = seen[Slot(node)];
            Require(Values(node).Kind() != NodeKind::Free, "a free node is in use");
            Require(isLeaf ? (marks & bit) == 0 : marks == 0, "a node is linked twice");
            Require(links.parent == walk.parent && links.previous == children.last, "the links contradict each other");
            Require(!isLeaf || links.firstChild == kNoNode, "a leaf has children");
            if (marks == 0) m_index[Slot(node)].serial = NextSerial();
            marks |= bit;
            children = {node, children.count + 1};
            if (!isLeaf) parents.emplace_back(node, walk.depth + 1);

            walk.node = links.next;
            if (walk.node == kNoNode) {
                walk = walks[--active];
                continue;
            }
            fetchAhead(walk.node);
            ++at;
        }
    }
}

NodeBlock::Children& NodeBlock::ChildrenOf(NodeOffset node, Ordering ordering) {
    return node == kRootOffset ? m_topLevel[ordering] : m_index[Slot(node)].children;
}

int32_t NodeBlock::ChildCount(NodeOffset node, Ordering ordering) const {
    return node == kRootOffset ? m_topLevel[ordering].count : m_index[Slot(node)].children.count;
}

bool NodeBlock::IsLinked(NodeOffset node, Ordering ordering) const {
    return node == kRootOffset || Links(node, ordering).parent != kNoNode;
}

NodeId NodeBlock::IdOf(NodeOffset node) const {
    return {node, m_index[Slot(node)].serial};
}

bool NodeBlock::Contains(NodeId id) const {
    if (id == kRootNode) return true;
    return id.offset > 0 && id.offset % kNodeSize == 0 && Slot(id.offset) < m_nodes.size() && id.serial != 0 &&
           m_index[Slot(id.offset)].serial == id.serial;
}

NodeOffset NodeBlock::NextBelow(NodeOffset top, NodeOffset node, Ordering ordering) const {
    if (const NodeOffset child = Links(node, ordering).firstChild; child != kNoNode) return child;
    for (; node != top; node = Links(node, ordering).parent)
        if (const NodeOffset next = Links(node, ordering).next; next != kNoNode) return next;
    return kNoNode;
}

LevelMap& NodeBlock::LevelMapOf(NodeOffset parent, Ordering ordering) {
    const auto [entry, isNew] = m_levelMaps.try_emplace(ParentKey(parent, ordering));
    LevelMap& levels = entry.value();
    if (!isNew) return levels;
    for (NodeOffset node = Links(parent, ordering).firstChild; node != kNoNode; node = Links(node, ordering).next)
        if (!Values(node).IsLeaf()) levels.Insert({SiblingKey::Of(Values(node)), node});
    return levels;
}

NodeBlock::Place NodeBlock::FindLevel(NodeOffset parent, Ordering ordering, const SiblingKey& key) {
    if (ChildCount(parent, ordering) > kChildrenWorthAMap) {
        const LevelMap::Entry* entry = LevelMapOf(parent, ordering).LowerBound(key);
        return entry ? Place{entry->node, entry->key == key} : Place{};
    }
    for (NodeOffset node = Links(parent, ordering).firstChild; node != kNoNode; node = Links(node, ordering).next) {
        if (Values(node).IsLeaf()) continue;
        if (const auto order = SiblingKey::Of(Values(node)) <=> key; order >= 0) return {node, order == 0};
    }
    return {};
}

bool NodeBlock::Reserve(size_t count) {
    const size_t needed = NodeCount() + count;
    if (needed > kMaxNodes) return false;
    if (needed <= std::min(m_nodes.capacity(), m_index.capacity())) return true;
    // A large block asks for all the address space it can ever use, so that it is never copied again under the lock.
    return (needed > kLargeBlock && Grow(kMaxNodes)) || Grow(std::min(needed * 2, kMaxNodes));
}

bool NodeBlock::Grow(size_t capacity) {
    try {
        m_nodes.reserve(capacity);
        m_index.reserve(capacity);
        PreferHugePages(m_nodes);
        PreferHugePages(m_index);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

NodeOffset NodeBlock::AllocNode(const NodeValues& values) {
    NodeOffset node = m_freeHead;
    if (node != kNoNode) {
        m_freeHead = Values(node).key;
        --m_freeCount;
    } else {
        node = static_cast<NodeOffset>(m_nodes.size()) * kNodeSize;
        m_nodes.emplace_back();
        m_index.emplace_back();
    }
    Values(node) = values;
    m_index[Slot(node)].serial = NextSerial();
    return node;
}

void NodeBlock::InsertNode(NodeOffset node, NodeOffset parent, NodeOffset before, Ordering ordering) {
    Children& children = ChildrenOf(parent, ordering);
    const NodeOffset after = before == kNoNode ? children.last : Links(before, ordering).previous;
    EditLinks(node, ordering) = {.parent = parent, .firstChild = kNoNode, .previous = after, .next = before};
    if (after == kNoNode)
        EditLinks(parent, ordering).firstChild = node;
    else
        EditLinks(after, ordering).next = node;
    if (before == kNoNode)
        children.last = node;
    else
        EditLinks(before, ordering).previous = node;

    if (++children.count <= kChildrenWorthAMap || Values(node).IsLeaf()) return;
    if (const auto levels = m_levelMaps.find(ParentKey(parent, ordering)); levels != m_levelMaps.end())
        levels.value().Insert({SiblingKey::Of(Values(node)), node});
}

void NodeBlock::UnlinkNode(NodeOffset node, Ordering ordering) {
    const NodeLinks links = Links(node, ordering);
    Children& children = ChildrenOf(links.parent, ordering);
    if (links.previous == kNoNode)
        EditLinks(links.parent, ordering).firstChild = links.next;
    else
        EditLinks(links.previous, ordering).next = links.next;
    if (links.next == kNoNode)
        children.last = links.previous;
    else
        EditLinks(links.next, ordering).previous = links.previous;
    EditLinks(node, ordering) = {};

    if (--children.count < kChildrenWorthAMap) return;
    const auto levels = m_levelMaps.find(ParentKey(links.parent, ordering));
    if (levels == m_levelMaps.end()) return;
    if (children.count == kChildrenWorthAMap)
        m_levelMaps.erase(levels);
    else if (!Values(node).IsLeaf())
        levels.value().Erase(SiblingKey::Of(Values(node)));
}

void NodeBlock::FreeNode(NodeOffset node) {
    m_nodes[Slot(node)] = {};
    Values(node).kindByte = static_cast<uint8_t>(NodeKind::Free);
    Values(node).key = m_freeHead;
    m_index[Slot(node)] = {};
    m_freeHead = node;
    ++m_freeCount;
}

}  // namespace ql
