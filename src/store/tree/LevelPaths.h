// How a record becomes nodes: its tree code, the levels above its leaf in each ordering, and their order.
#pragma once

#include <span>

#include "core/Records.h"
#include "store/tree/TreeNode.h"

namespace ql {

TreeCode TreeCodeOf(TreeKind tree, const EventRecord& record);

/// The row of the per-protocol tables that serves a tree code: the protocol code, or 10 for activity logs.
size_t PathIndexOf(TreeCode code);
inline constexpr size_t kPathIndexes = 11;

/// The kinds from the top level down to the leaf; empty for records that are not filed.
std::span<const NodeKind> LevelPath(TreeKind tree, TreeCode code, Ordering ordering);

/// A protocol's place among its siblings, which is also the place of its icon.
uint32_t ProtocolRank(TreeCode code);

NodeValues LevelNodeOf(TreeKind tree, NodeKind kind, const EventRecord& record);
NodeValues LeafOf(TreeKind tree, NodeKind kind, const EventRecord& record, uint8_t flags);

/// The way back: puts what the node knows into the record.
void FillFromNode(const NodeValues& node, EventRecord& record);

/// Siblings ascend by this key; level nodes with equal keys are one node.
struct SiblingKey {
    int64_t rank = 0;
    NodeKind kind = NodeKind::Protocol;
    int32_t detail = 0;

    static SiblingKey Of(const NodeValues& node);
    auto operator<=>(const SiblingKey&) const = default;
};

}  // namespace ql
