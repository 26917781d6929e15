#include "store/tree/NodeBlock.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/Trace.h"
#include "platform/Error.h"

namespace ql {
namespace {

constexpr int32_t kChildrenWorthAMap = 4;
constexpr int kMaxDepth = 8;

/// One sequence for all blocks, so that an id from before a load or a clear names nothing afterwards.
uint32_t NextSerial() {
    static std::atomic<uint32_t> last;
    const uint32_t serial = last.fetch_add(1, std::memory_order_relaxed) + 1;
    return serial != 0 && serial != UINT32_MAX ? serial : NextSerial();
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

#ifdef MADV_POPULATE_READ
constexpr int kReadAhead = MADV_POPULATE_READ;
#else
constexpr int kReadAhead = MADV_WILLNEED;
#endif

/// Of the mapping, which is writable.
uint8_t* PageStart(const void* address) {
    return reinterpret_cast<uint8_t*>(RoundDown(reinterpret_cast<uintptr_t>(address), PageSize()));
}

uint8_t* PageEnd(const void* address) {
    return reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(address), PageSize()));
}

uint8_t Bit(Ordering ordering) {
    return static_cast<uint8_t>(1 << ordering);
}

}  // namespace

NodeBlock::NodeBlock() {
    Prepare(1, kNoNode);
    Edit(kRootOffset) = EmptyRoot();
    for (Children& children : m_topLevel) children.known = true;
    m_nodes.PreferHugePages(0);
}

NodeBlock::NodeBlock(std::span<const TreeNode> nodes, NodeOffset freeHead) {
    Require(!nodes.empty() && nodes.size() <= kMaxNodes, "the number of nodes is impossible");
    Prepare(nodes.size(), freeHead);
    std::memcpy(Data(), nodes.data(), nodes.size_bytes());
    m_nodes.PreferHugePages(0);
}

std::optional<NodeBlock> NodeBlock::Map(File& file, size_t at, size_t count, NodeOffset freeHead) {
    Require(count != 0 && count <= kMaxNodes, "the number of nodes is impossible");
    NodeBlock block(at);
    block.Prepare(0, freeHead);
    if (!block.m_nodes.MapFile(file, at + count * sizeof(TreeNode))) return std::nullopt;
    block.m_file = std::move(file);
    block.m_count = count;
    block.m_nodes.PreferHugePages(at + count * sizeof(TreeNode));
    return block;
}

NodeBlock::NodeBlock(size_t nodesAt) : m_nodesAt(nodesAt) {}

void NodeBlock::Prepare(size_t count, NodeOffset freeHead) {
    m_nodes = AddressRange(m_nodesAt + kMaxNodes * sizeof(TreeNode));
    m_index = AddressRange(kMaxNodes * sizeof(NodeIndex));
    // A block that maps a file commits its nodes' part by mapping it.
    if ((m_nodesAt == 0 && !m_nodes.Commit(count * sizeof(TreeNode))) || !m_index.Commit(count * sizeof(NodeIndex)))
        throw std::bad_alloc();
    m_count = count;
    m_freeHead = freeHead;
    m_loadSerial = NextSerial();
}

TreeNode& NodeBlock::Edit(NodeOffset node) {
    m_isSaved = false;
    return Data()[Slot(node)];
}

bool NodeBlock::IsNode(NodeOffset node) const {
    return node >= 0 && node % kNodeSize == 0 && Slot(node) < m_count;
}

void NodeBlock::BeginAdopting() {
    Require(m_index.Commit(m_count * sizeof(NodeIndex)), "the tree does not fit in memory");
    for (const NodeLinks& links : (*this)[kRootOffset].links)
        Require(IsChildLink(links.firstChild), "a link points outside the tree");
}

std::span<const TreeNode> NodeBlock::ReadStored(size_t first, size_t count) const {
    const std::span<const TreeNode> nodes{Data() + first, count};
    // Asking for the pages at once saves a fault for every few of them; an older kernel takes the faults.
    uint8_t* const begin = PageStart(nodes.data());
    if (m_file) madvise(begin, static_cast<size_t>(PageEnd(nodes.data() + count) - begin), kReadAhead);
    return nodes;
}

void NodeBlock::LetGoOfStored(size_t end) {
    if (!m_file) return;
    // The page of the node at `end` is still needed.
    uint8_t* const from = m_nodes.Begin() + m_letGoOf;
    uint8_t* const to = PageStart(Data() + end);
    if (to <= from) return;
    madvise(from, static_cast<size_t>(to - from), MADV_DONTNEED);
    m_letGoOf = static_cast<size_t>(to - m_nodes.Begin());
}

// Every node of a file passes here, so only what the node shows by itself is checked; where its links lead is
// checked when a walk follows them.
NodeBlock::Stored NodeBlock::CheckStored(const TreeNode& stored) {
    const NodeValues& values = stored.values;
    int parents = 0;
    bool childless = true;
    for (const NodeLinks& links : stored.links) {
        parents += links.parent != kNoNode;
        childless &= links.firstChild == kNoNode;
    }
    Require(childless || !values.IsLeaf(), "a leaf has children");
    Require(parents <= 1 || values.IsLeaf(), "a node is linked twice");
    if (values.Kind() == NodeKind::Free) {
        static constexpr NodeLinks kUnlinked[kOrderings];
        Require(std::memcmp(stored.links, kUnlinked, sizeof kUnlinked) == 0, "a free node is in use");
        ++m_freeCount;
    } else if (parents == 0) {
        return Stored::Unlinked;
    }
    return (values.flags & TreeFlag::kShown) != 0 || stored.itemHandle != 0 ? Stored::Shown : Stored::Kept;
}

void NodeBlock::EndAdopting(std::span<const NodeOffset> shown, std::span<const NodeOffset> unlinked) {
    Require(m_freeHead == kNoNode || (IsChildLink(m_freeHead) && (*this)[m_freeHead].values.Kind() == NodeKind::Free),
            "the list of free nodes is damaged");
    TreeNode root = EmptyRoot();
    for (Ordering ordering = 0; ordering < kOrderings; ++ordering)
        root.links[ordering].firstChild = StoredLinks(kRootOffset, ordering).firstChild;
    if (std::memcmp(&root, &(*this)[kRootOffset], sizeof root) != 0) Edit(kRootOffset) = root;
    // No view shows anything yet. Only nodes that say otherwise are written, so that the others stay in the file.
    for (const NodeOffset node : shown) {
        TreeNode& written = Edit(node);
        written.values.flags &= ~TreeFlag::kShown;
        written.itemHandle = 0;
    }
    for (const NodeOffset node : unlinked) FreeNode(node);
}

NodeBlock::Children& NodeBlock::ChildrenOf(NodeOffset node, Ordering ordering) const {
    Children& children = node == kRootOffset ? m_topLevel[ordering] : IndexOf(node).children;
    if (!children.known) CheckChildren(node, ordering, children);
    return children;
}

void NodeBlock::CheckChildren(NodeOffset parent, Ordering ordering, Children& children) const {
    children = {.last = kNoNode, .count = 0, .known = true};
    // Only a node that a checked list holds has children, and a level node has them in that ordering alone.
    const bool hasChildren =
        parent == kRootOffset || (!(*this)[parent].values.IsLeaf() && IndexOf(parent).linked == Bit(ordering));
    if (!hasChildren) return;
    const int depth = parent == kRootOffset ? 0 : IndexOf(parent).depth;
    const char* problem = depth < kMaxDepth ? nullptr : "the tree is too deep";
    for (NodeOffset node = StoredLinks(parent, ordering).firstChild; node != kNoNode && !problem;
         node = StoredLinks(node, ordering).next) {
        if (!IsChildLink(node)) {
            problem = "a link points outside the tree";
            break;
        }
        const NodeLinks& links = StoredLinks(node, ordering);
        NodeIndex& index = IndexOf(node);
        const bool isLeaf = (*this)[node].values.IsLeaf();
        if ((*this)[node].values.Kind() == NodeKind::Free)
            problem = "a free node is in use";
        else if (links.parent != parent || links.previous != children.last)
            problem = "the links contradict each other";
        else if (isLeaf ? (index.linked & Bit(ordering)) != 0 : index.linked != 0)
            problem = "a node is linked twice";
        if (problem) break;
        index.linked |= Bit(ordering);
        if (!isLeaf) index.depth = static_cast<uint8_t>(depth + 1);
        children = {.last = node, .count = children.count + 1, .known = true};
    }
    if (!problem) return;
    ++m_damageFound;
    TraceWrite("A session tree is damaged below node %d of ordering %d: %s. The rest of that list is left out.\r\n",
               parent, ordering, problem);
    if (children.last != kNoNode) IndexOf(children.last).endsList |= Bit(ordering);
}

bool NodeBlock::IsLinked(NodeOffset node, Ordering ordering) const {
    if (node == kRootOffset) return true;
    if ((IndexOf(node).linked & Bit(ordering)) != 0) return true;
    // The parents are checked from the top down; a list is walked once, so a node not found in it is not linked.
    NodeOffset chain[kMaxDepth + 1];
    int depth = 0;
    for (NodeOffset above = node; (IndexOf(above).linked & Bit(ordering)) == 0;) {
        if (IndexOf(above).children.known && above != node) return false;
        above = StoredLinks(above, ordering).parent;
        if (above == kNoNode || depth == kMaxDepth || !IsNode(above)) return false;
        chain[depth++] = above;
        if (above == kRootOffset) break;
    }
    while (depth > 0) {
        const NodeOffset parent = chain[--depth];
        const NodeOffset child = depth > 0 ? chain[depth - 1] : node;
        if (ChildrenOf(parent, ordering).count == 0 || (IndexOf(child).linked & Bit(ordering)) == 0) return false;
    }
    return true;
}

NodeOffset NodeBlock::Parent(NodeOffset node, Ordering ordering) const {
    return node != kRootOffset && IsLinked(node, ordering) ? StoredLinks(node, ordering).parent : kNoNode;
}

NodeOffset NodeBlock::FirstChild(NodeOffset node, Ordering ordering) const {
    return ChildrenOf(node, ordering).count != 0 ? StoredLinks(node, ordering).firstChild : kNoNode;
}

NodeOffset NodeBlock::Next(NodeOffset node, Ordering ordering) const {
    return (IndexOf(node).endsList & Bit(ordering)) != 0 ? kNoNode : StoredLinks(node, ordering).next;
}

int32_t NodeBlock::ChildCount(NodeOffset node, Ordering ordering) const {
    return ChildrenOf(node, ordering).count;
}

NodeId NodeBlock::IdOf(NodeOffset node) const {
    if (node == kRootOffset) return kRootNode;
    const uint32_t serial = IndexOf(node).serial;
    return {node, serial == 0 ? m_loadSerial : serial};
}

bool NodeBlock::Contains(NodeId id) const {
    if (id == kRootNode) return true;
    return IsNode(id.offset) && id.offset != kRootOffset && id.serial != 0 &&
           IndexOf(id.offset).serial != kFreedSerial && IdOf(id.offset).serial == id.serial &&
           (*this)[id.offset].values.Kind() != NodeKind::Free;
}

NodeOffset NodeBlock::NextBelow(NodeOffset top, NodeOffset node, Ordering ordering) const {
    if (const NodeOffset child = FirstChild(node, ordering); child != kNoNode) return child;
    for (; node != top; node = StoredLinks(node, ordering).parent)
        if (const NodeOffset next = Next(node, ordering); next != kNoNode) return next;
    return kNoNode;
}

LevelMap& NodeBlock::LevelMapOf(NodeOffset parent, Ordering ordering) {
    const auto [entry, isNew] = m_levelMaps.try_emplace(ParentKey(parent, ordering));
    LevelMap& levels = entry.value();
    if (!isNew) return levels;
    for (NodeOffset node = FirstChild(parent, ordering); node != kNoNode; node = Next(node, ordering))
        if (!(*this)[node].values.IsLeaf()) levels.Insert({SiblingKey::Of((*this)[node].values), node});
    return levels;
}

NodeBlock::Place NodeBlock::FindLevel(NodeOffset parent, Ordering ordering, const SiblingKey& key) {
    if (ChildCount(parent, ordering) > kChildrenWorthAMap) {
        const LevelMap::Entry* entry = LevelMapOf(parent, ordering).LowerBound(key);
        return entry ? Place{entry->node, entry->key == key} : Place{};
    }
    for (NodeOffset node = FirstChild(parent, ordering); node != kNoNode; node = Next(node, ordering)) {
        const NodeValues& values = (*this)[node].values;
        if (values.IsLeaf()) continue;
        if (const auto order = SiblingKey::Of(values) <=> key; order >= 0) return {node, order == 0};
    }
    return {};
}

bool NodeBlock::Reserve(size_t count) {
    const size_t needed = m_count + count;
    return needed <= kMaxNodes && m_nodes.Commit(m_nodesAt + needed * sizeof(TreeNode)) &&
           m_index.Commit(needed * sizeof(NodeIndex));
}

NodeOffset NodeBlock::AllocNode(const NodeValues& values) {
    NodeOffset node = m_freeHead;
    if (node != kNoNode && (*this)[node].values.Kind() != NodeKind::Free) {
        // The stored list led to a node in use: the free nodes that it still held are not used again.
        ++m_damageFound;
        TraceWrite("A session tree's list of free nodes is damaged at node %d; it is left.\r\n", node);
        node = m_freeHead = kNoNode;
        m_freeCount = 0;
    }
    if (node != kNoNode) {
        const NodeOffset next = (*this)[node].values.key;
        m_freeHead = IsChildLink(next) ? next : kNoNode;
        --m_freeCount;
    } else {
        node = static_cast<NodeOffset>(m_count++) * kNodeSize;
    }
    Edit(node) = {.values = values};
    IndexOf(node) = {.serial = NextSerial(), .children = {.known = true}};
    return node;
}

void NodeBlock::InsertNode(NodeOffset node, NodeOffset parent, NodeOffset before, Ordering ordering) {
    Children& children = ChildrenOf(parent, ordering);
    const NodeOffset after = before == kNoNode ? children.last : StoredLinks(before, ordering).previous;
    EditLinks(node, ordering) = {.parent = parent, .firstChild = kNoNode, .previous = after, .next = before};
    NodeIndex& index = IndexOf(node);
    index.linked |= Bit(ordering);
    if (!(*this)[node].values.IsLeaf())
        index.depth = static_cast<uint8_t>((parent == kRootOffset ? 0 : IndexOf(parent).depth) + 1);
    if (after == kNoNode) {
        EditLinks(parent, ordering).firstChild = node;
    } else {
        EditLinks(after, ordering).next = node;
        IndexOf(after).endsList &= static_cast<uint8_t>(~Bit(ordering));
    }
    if (before == kNoNode)
        children.last = node;
    else
        EditLinks(before, ordering).previous = node;

    if (++children.count <= kChildrenWorthAMap || (*this)[node].values.IsLeaf()) return;
    if (const auto levels = m_levelMaps.find(ParentKey(parent, ordering)); levels != m_levelMaps.end())
        levels.value().Insert({SiblingKey::Of((*this)[node].values), node});
}

void NodeBlock::UnlinkNode(NodeOffset node, Ordering ordering) {
    const NodeOffset parent = StoredLinks(node, ordering).parent;
    const NodeOffset previous = StoredLinks(node, ordering).previous;
    const NodeOffset next = Next(node, ordering);
    Children& children = ChildrenOf(parent, ordering);
    if (previous == kNoNode)
        EditLinks(parent, ordering).firstChild = next;
    else
        EditLinks(previous, ordering).next = next;
    if (next == kNoNode)
        children.last = previous;
    else
        EditLinks(next, ordering).previous = previous;
    EditLinks(node, ordering) = {};
    NodeIndex& index = IndexOf(node);
    index.linked &= static_cast<uint8_t>(~Bit(ordering));
    index.endsList &= static_cast<uint8_t>(~Bit(ordering));

    if (--children.count < kChildrenWorthAMap) return;
    const auto levels = m_levelMaps.find(ParentKey(parent, ordering));
    if (levels == m_levelMaps.end()) return;
    if (children.count == kChildrenWorthAMap)
        m_levelMaps.erase(levels);
    else if (!(*this)[node].values.IsLeaf())
        levels.value().Erase(SiblingKey::Of((*this)[node].values));
}

void NodeBlock::FreeNode(NodeOffset node) {
    TreeNode& freed = Edit(node);
    freed = {};
    freed.values.kindByte = static_cast<uint8_t>(NodeKind::Free);
    freed.values.key = m_freeHead;
    IndexOf(node) = {.serial = kFreedSerial, .children = {.known = true}};
    m_freeHead = node;
    ++m_freeCount;
}

ByteView NodeBlock::Bytes() const {
    return {reinterpret_cast<const uint8_t*>(Data()), m_count * sizeof(TreeNode)};
}

bool NodeBlock::IsSavedIn(const Path& file) const {
    return m_isSaved && m_file && m_file.IsAt(file);
}

}  // namespace ql
