// The children of one open tree node, in the order in which they are shown, and the page of them that has rows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/tree/TreeNode.h"

namespace ql {

/// A tree view lays out every row at each change, so a huge branch shows one page at a time, with a row before and
/// after it that stands for the rest.
class TreeBranch {
public:
    static constexpr size_t kPageSize = 5000;

    struct Level {
        std::string sortKey;
        NodeId id;

        auto operator<=>(const Level&) const = default;
    };

    struct Row {
        enum class Kind : uint8_t { Level, Leaf, Earlier, Later };

        Kind kind = Kind::Leaf;
        NodeId node;  ///< of a level node or a leaf

        bool IsNode() const { return kind == Kind::Level || kind == Kind::Leaf; }
        bool operator==(const Row&) const = default;
    };

    /// Level nodes go into the order of their keys, leaves to the end.
    void Add(std::vector<Level> levels, std::vector<NodeId> leaves);
    void Remove(std::vector<NodeId> nodes);
    void RemoveAll();

    int RowCount() const;
    Row RowAt(int row) const;
    /// Looks outwards from the row where it was last seen.
    std::optional<int> FindRow(const Row& wanted, int near = 0) const;

    size_t CountEarlier() const { return m_first; }
    size_t CountLater() const { return Count() - m_first - Shown(); }
    /// Any start will do: it is brought into range.
    void ShowPageFrom(ptrdiff_t first);
    /// Turns to the node's page unless it has a row.
    void ShowNode(NodeId node);

private:
    size_t Count() const { return m_levels.size() + m_leaves.size(); }
    size_t Shown() const { return std::min(kPageSize, Count() - m_first); }
    Row ChildAt(size_t position) const;

    std::vector<Level> m_levels;
    std::vector<NodeId> m_leaves;
    size_t m_first = 0;
};

}  // namespace ql
