#include "views/tree/TreeBranch.h"

#include <algorithm>

namespace ql {

void TreeBranch::Add(std::vector<Level> levels, std::vector<NodeId> leaves) {
    std::ranges::sort(levels);
    const auto added =
        m_levels.insert(m_levels.end(), std::move_iterator(levels.begin()), std::move_iterator(levels.end()));
    std::inplace_merge(m_levels.begin(), added, m_levels.end());
    if (m_leaves.empty()) {
        m_leaves = std::move(leaves);
    } else {
        m_leaves.insert(m_leaves.end(), leaves.begin(), leaves.end());
    }
}

void TreeBranch::Remove(std::vector<NodeId> nodes) {
    if (nodes.empty()) return;
    std::ranges::sort(nodes);
    const auto isGone = [&](NodeId node) { return std::ranges::binary_search(nodes, node); };
    std::erase_if(m_levels, [&](const Level& level) { return isGone(level.id); });
    std::erase_if(m_leaves, isGone);
    ShowPageFrom(static_cast<ptrdiff_t>(m_first));
}

void TreeBranch::RemoveAll() {
    *this = {};
}

int TreeBranch::RowCount() const {
    return static_cast<int>(Shown()) + (CountEarlier() > 0) + (CountLater() > 0);
}

TreeBranch::Row TreeBranch::RowAt(int row) const {
    if (m_first > 0 && row-- == 0) return {Row::Kind::Earlier};
    const auto onPage = static_cast<size_t>(row);
    return onPage < Shown() ? ChildAt(m_first + onPage) : Row{Row::Kind::Later};
}

TreeBranch::Row TreeBranch::ChildAt(size_t position) const {
    if (position < m_levels.size()) return {Row::Kind::Level, m_levels[position].id};
    return {Row::Kind::Leaf, m_leaves[position - m_levels.size()]};
}

std::optional<int> TreeBranch::FindRow(const Row& wanted, int near) const {
    const int count = RowCount();
    for (int after = std::min(near, count), before = after - 1; after < count || before >= 0; ++after, --before) {
        if (after < count && RowAt(after) == wanted) return after;
        if (before >= 0 && RowAt(before) == wanted) return before;
    }
    return std::nullopt;
}

void TreeBranch::ShowPageFrom(ptrdiff_t first) {
    m_first = std::min<size_t>(std::max<ptrdiff_t>(first, 0), Count() - std::min(Count(), kPageSize));
}

void TreeBranch::ShowNode(NodeId node) {
    if (Count() <= kPageSize) return;
    auto position = static_cast<size_t>(std::ranges::find(m_levels, node, &Level::id) - m_levels.begin());
    if (position == m_levels.size()) position += std::ranges::find(m_leaves, node) - m_leaves.begin();
    if (position == Count() || (position >= m_first && position < m_first + kPageSize)) return;
    ShowPageFrom(static_cast<ptrdiff_t>(position) - static_cast<ptrdiff_t>(kPageSize / 2));
}

}  // namespace ql
