// The linked nodes of one session tree, in the form in which they are saved, with the indexes that keep
// insertion quick.
#pragma once

#include <vector>

#include "platform/FlatMap.h"
#include "store/tree/LevelMap.h"

namespace ql {

class NodeBlock {
public:
    static constexpr NodeOffset kNodeSize = sizeof(TreeNode);
    /// Offsets are signed 32-bit numbers.
    static constexpr size_t kMaxNodes = INT32_MAX / kNodeSize;

    /// Holds the root alone.
    NodeBlock();
    /// Takes over stored nodes. Throws Error unless they are sound trees and a sound free list.
    NodeBlock(std::vector<TreeNode> nodes, NodeOffset freeHead);

    const TreeNode& operator[](NodeOffset node) const { return m_nodes[Slot(node)]; }
    NodeValues& Values(NodeOffset node) { return m_nodes[Slot(node)].values; }
    const NodeLinks& Links(NodeOffset node, Ordering ordering) const { return (*this)[node].links[ordering]; }
    int32_t ChildCount(NodeOffset node, Ordering ordering) const;
    bool IsLinked(NodeOffset node, Ordering ordering) const;

    NodeId IdOf(NodeOffset node) const;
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
    size_t NodeCount() const { return m_nodes.size() - m_freeCount; }
    /// Makes sure that the next `count` calls of AllocNode succeed.
    bool Reserve(size_t count);
    NodeOffset AllocNode(const NodeValues& values);
    /// Links `node` under `parent`, before the sibling `before` or last.
    void InsertNode(NodeOffset node, NodeOffset parent, NodeOffset before, Ordering ordering);
    void UnlinkNode(NodeOffset node, Ordering ordering);
    /// The node must be unlinked from every ordering.
    void FreeNode(NodeOffset node);

    const std::vector<TreeNode>& Nodes() const { return m_nodes; }
    NodeOffset FreeHead() const { return m_freeHead; }

private:
    struct Children {
        NodeOffset last = kNoNode;
        int32_t count = 0;
    };
    /// A level node belongs to one ordering, so one set of children is enough for all but the root.
    struct NodeIndex {
        uint32_t serial = 0;
        Children children;
    };

    static size_t Slot(NodeOffset node) { return static_cast<size_t>(node / kNodeSize); }
    /// Nodes are 90 bytes apart, so this is unique.
    static uint32_t ParentKey(NodeOffset parent, Ordering ordering) { return parent + ordering; }
    NodeLinks& EditLinks(NodeOffset node, Ordering ordering) { return m_nodes[Slot(node)].links[ordering]; }
    Children& ChildrenOf(NodeOffset node, Ordering ordering);
    LevelMap& LevelMapOf(NodeOffset parent, Ordering ordering);
    bool Grow(size_t capacity);

    void CheckOffset(NodeOffset node) const;
    void AdoptFreeList(std::vector<uint8_t>& seen);
    void AdoptOrdering(Ordering ordering, std::vector<uint8_t>& seen);

    std::vector<TreeNode> m_nodes;
    std::vector<NodeIndex> m_index;
    Children m_topLevel[kOrderings];
    FlatMap<uint32_t, LevelMap> m_levelMaps;  ///< made on demand for parents of many level nodes
    NodeOffset m_freeHead = kNoNode;
    size_t m_freeCount = 0;
};

}  // namespace ql
