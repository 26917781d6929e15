// The linked nodes of one session tree, in the form in which they are saved, with the indexes that keep
// insertion quick.
//
// A tree loaded from its file keeps its nodes in the file's pages, which the kernel reads as they are used, and checks
// each sibling list when it is first walked. A list found damaged then ends before the first node that breaks its
// rules: that node and those after it are left out of the ordering, while their bytes stay as they are.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/FlatMap.h"
#include "store/tree/AddressRange.h"
#include "store/tree/LevelMap.h"

namespace ql {

class NodeBlock {
public:
    static constexpr NodeOffset kNodeSize = sizeof(TreeNode);
    /// Offsets are signed 32-bit numbers.
    static constexpr size_t kMaxNodes = INT32_MAX / kNodeSize;

    /// Holds the root alone.
    NodeBlock();
    /// Takes over a copy of stored nodes, the root first; Adopt reads them.
    NodeBlock(std::span<const TreeNode> nodes, NodeOffset freeHead);
    /// Maps the `count` nodes that the file holds from byte `at` on, the root first; Adopt reads them. Takes the file
    /// only when it can be mapped. Throws Error when `count` is impossible.
    static std::optional<NodeBlock> Map(File& file, size_t at, size_t count, NodeOffset freeHead);

    /// Reads every stored node once, in the order of the file, and hands each node but the root to `visit` as
    /// (offset, node), but for those that no ordering holds, which are freed. Throws Error when a leaf has children, a
    /// level node is in two orderings, a free node is linked or the free list does not start at a free node; where
    /// links lead is checked as walks follow them.
    template <class Visit>
    void Adopt(Visit&& visit);

    const TreeNode& operator[](NodeOffset node) const { return Data()[Slot(node)]; }
    NodeValues& Values(NodeOffset node) { return Edit(node).values; }

    // Links in one ordering. A node that IsLinked there has a parent; the others are known to no walk.
    NodeOffset Parent(NodeOffset node, Ordering ordering) const;
    NodeOffset FirstChild(NodeOffset node, Ordering ordering) const;
    NodeOffset Next(NodeOffset node, Ordering ordering) const;
    int32_t ChildCount(NodeOffset node, Ordering ordering) const;
    bool IsLinked(NodeOffset node, Ordering ordering) const;

    NodeId IdOf(NodeOffset node) const;
    /// Whether the node is still the one that was loaded in its place.
    bool IsFromLoad(NodeOffset node) const { return node != kRootOffset && IndexOf(node).serial == 0; }
    bool Contains(NodeId id) const;

    /// The node after `node` in a depth-first walk of what lies below `top`, or kNoNode.
    NodeOffset NextBelow(NodeOffset top, NodeOffset node, Ordering ordering) const;

    /// Where a level node is, or else the sibling before which it belongs (kNoNode: last).
    struct Place {
        NodeOffset node = kNoNode;
        bool found = false;
    };
    Place FindLevel(NodeOffset parent, Ordering ordering, const SiblingKey& key);

    /// The nodes that are not free, the root included.
    size_t NodeCount() const { return m_count - m_freeCount; }
    /// Makes sure that the next `count` calls of AllocNode succeed.
    bool Reserve(size_t count);
    NodeOffset AllocNode(const NodeValues& values);
    /// Links `node` under `parent`, before the sibling `before` or last.
    void InsertNode(NodeOffset node, NodeOffset parent, NodeOffset before, Ordering ordering);
    void UnlinkNode(NodeOffset node, Ordering ordering);
    /// The node must be unlinked from every ordering.
    void FreeNode(NodeOffset node);

    /// Every node, the root first, in the layout of the file.
    ByteView Bytes() const;
    NodeOffset FreeHead() const { return m_freeHead; }
    /// Whether the block was mapped from this file, which holds what saving the block would write, and no node has
    /// changed since.
    bool IsSavedIn(const Path& file) const;
    /// Says whether the mapped file holds what saving would write; any change of a node undoes it.
    void SetSavedInFile(bool isSaved) { m_isSaved = isSaved; }
    /// Damaged lists found so far.
    size_t DamageFound() const { return m_damageFound; }

private:
    struct Children {
        NodeOffset last = kNoNode;
        int32_t count = 0;
        bool known = false;  ///< the list is checked, and so are last and count
    };
    /// What the walks have learnt of a node. All zeros means nothing yet: the pages of nodes never used stay untouched.
    struct NodeIndex {
        uint32_t serial = 0;   ///< 0: the serial of the load; kFreedSerial: free
        Children children;     ///< a level node has children in the one ordering that holds it
        uint8_t linked = 0;    ///< one bit per ordering in which a checked list holds the node
        uint8_t endsList = 0;  ///< one bit per ordering whose list ends here, before damage
        uint8_t depth = 0;     ///< of a level node; the root is 0
    };
    static constexpr uint32_t kFreedSerial = UINT32_MAX;

    static size_t Slot(NodeOffset node) { return static_cast<size_t>(node / kNodeSize); }
    /// Nodes are 90 bytes apart, so this is unique.
    static uint32_t ParentKey(NodeOffset parent, Ordering ordering) { return parent + ordering; }

    /// Of a block that maps a file, whose nodes follow the file's header.
    explicit NodeBlock(size_t nodesAt);
    /// Takes the address space and commits `count` nodes.
    void Prepare(size_t count, NodeOffset freeHead);
    TreeNode* Data() const { return reinterpret_cast<TreeNode*>(m_nodes.Begin() + m_nodesAt); }
    TreeNode& Edit(NodeOffset node);
    NodeLinks& EditLinks(NodeOffset node, Ordering ordering) { return Edit(node).links[ordering]; }
    const NodeLinks& StoredLinks(NodeOffset node, Ordering ordering) const { return (*this)[node].links[ordering]; }
    NodeIndex& IndexOf(NodeOffset node) const { return reinterpret_cast<NodeIndex*>(m_index.Begin())[Slot(node)]; }
    bool IsNode(NodeOffset node) const;
    /// None, or a node that may be a child: any but the root.
    bool IsChildLink(NodeOffset node) const { return node == kNoNode || (IsNode(node) && node != kRootOffset); }

    // Adopting. A file's pages are read in place and let go of again, so that nodes that no walk needs take no
    // memory; nothing is written before the end, since letting go of a written page would lose what was written.
    void BeginAdopting();
    std::span<const TreeNode> ReadStored(size_t first, size_t count) const;
    void LetGoOfStored(size_t end);
    enum class Stored { Kept, Shown, Unlinked };
    /// What becomes of the node: it is kept, has to lose its view's marks, or is freed, since no ordering holds it.
    Stored CheckStored(const TreeNode& stored);
    void EndAdopting(std::span<const NodeOffset> shown, std::span<const NodeOffset> unlinked);
    /// Checks the node's list of children in the ordering once.
    Children& ChildrenOf(NodeOffset node, Ordering ordering) const;
    void CheckChildren(NodeOffset parent, Ordering ordering, Children& children) const;
    LevelMap& LevelMapOf(NodeOffset parent, Ordering ordering);

    AddressRange m_nodes;
    size_t m_nodesAt = 0;  ///< where the root is: after the file's header when the file is mapped
    size_t m_count = 0;
    size_t m_letGoOf = 0;  ///< the bytes of a mapped file before this are no longer in memory
    AddressRange m_index;
    File m_file;
    uint32_t m_loadSerial = 0;
    mutable Children m_topLevel[kOrderings];
    FlatMap<uint32_t, LevelMap> m_levelMaps;  ///< made on demand for parents of many level nodes
    NodeOffset m_freeHead = kNoNode;
    size_t m_freeCount = 0;
    bool m_isSaved = false;
    mutable size_t m_damageFound = 0;
};

template <class Visit>
void NodeBlock::Adopt(Visit&& visit) {
    BeginAdopting();
    constexpr size_t kChunk = 1 << 17;
    std::vector<NodeOffset> shown;
    std::vector<NodeOffset> unlinked;
    for (size_t first = 1; first < m_count; first += kChunk) {
        const std::span<const TreeNode> nodes = ReadStored(first, std::min(kChunk, m_count - first));
        for (size_t at = 0; at < nodes.size(); ++at) {
            const auto node = static_cast<NodeOffset>((first + at) * kNodeSize);
            const Stored stored = CheckStored(nodes[at]);
            if (stored == Stored::Unlinked) {
                unlinked.push_back(node);
                continue;
            }
            if (stored == Stored::Shown) shown.push_back(node);
            visit(node, nodes[at]);
        }
        LetGoOfStored(first + nodes.size());
    }
    EndAdopting(shown, unlinked);
}

}  // namespace ql
