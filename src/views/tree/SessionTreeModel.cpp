#include "views/tree/SessionTreeModel.h"

#include <map>

#include "controls/Icons.h"
#include "controls/PlainText.h"
#include "core/Ascii.h"
#include "store/tree/LevelPaths.h"
#include "store/tree/TreeMDB.h"
#include "views/NodeIcons.h"
#include "views/NodeLabels.h"

namespace ql {
namespace {

constexpr quintptr KeyOf(NodeId node) {
    return std::bit_cast<quintptr>(node);
}

constexpr NodeId IdOf(quintptr key) {
    return std::bit_cast<NodeId>(key);
}

constexpr quintptr kRoot = KeyOf(kRootNode);

std::string SortKey(const NodeValues& node, const NodeLabels& labels) {
    if (node.Kind() == NodeKind::Protocol) return Format("%020d", SiblingKey::Of(node).rank);
    return ToLower(labels.GetNodeLabel(node));
}

}  // namespace

SessionTreeModel::SessionTreeModel(Ordering ordering, const NodeLabels& labels, const RuleTexts& rules, QObject* parent)
    : QAbstractItemModel(parent), m_ordering(ordering), m_labels(labels), m_rules(rules) {}

void SessionTreeModel::SetStore(std::shared_ptr<CTreeMDB> store) {
    beginResetModel();
    m_branches.clear();
    m_pinned.clear();
    m_watch.reset();
    m_store = std::move(store);
    if (m_store) {
        m_watch.emplace(m_store, m_ordering);
        AddChildren(m_branches[kRoot].children, m_watch->Open(kRootNode));
    }
    endResetModel();
}

void SessionTreeModel::AddChildren(TreeBranch& branch, std::vector<NodeId> nodes) const {
    // A leaf's siblings are leaves, so a million of them need not be looked at.
    const auto first = nodes.empty() ? std::nullopt : m_store->GetNode(nodes.front(), m_ordering);
    if (first && first->values.IsLeaf()) return branch.Add({}, std::move(nodes));

    std::vector<TreeBranch::Level> levels;
    std::vector<NodeId> leaves;
    for (const NodeInfo& node : m_store->GetNodes(nodes, m_ordering)) {
        if (node.values.IsLeaf()) {
            leaves.push_back(node.id);
        } else {
            levels.push_back({SortKey(node.values, m_labels), node.id});
        }
    }
    branch.Add(std::move(levels), std::move(leaves));
}

bool SessionTreeModel::Update() {
    if (!m_watch) return false;
    const TreeChanges taken = m_watch->TakeChanges();
    const auto movesRows = [](const TreeChange& change) { return change.what != NodeChange::Ended; };
    if (taken.reset) {
        Rearrange([this] { ReadAgain(); });
    } else if (std::ranges::any_of(taken.changes, movesRows)) {
        Rearrange([&] { Apply(taken.changes); });
    }
    return taken.reset || !taken.changes.empty();
}

void SessionTreeModel::ReadAgain() {
    for (auto& [key, branch] : m_branches) {
        const auto first = static_cast<ptrdiff_t>(branch.children.CountEarlier());
        branch.children.RemoveAll();
        AddChildren(branch.children, m_watch->Open(IdOf(key)));
        branch.children.ShowPageFrom(first);
    }
}

void SessionTreeModel::Apply(const std::vector<TreeChange>& changes) {
    struct Difference {
        std::vector<NodeId> added, removed;
    };
    std::map<Key, Difference> differences;
    for (const auto& [what, branch, node] : changes) {
        if (what == NodeChange::Added) differences[KeyOf(branch)].added.push_back(node);
        if (what == NodeChange::Removed) differences[KeyOf(branch)].removed.push_back(node);
    }
    for (auto& [key, difference] : differences) {
        if (!m_branches.contains(key)) continue;
        TreeBranch& children = m_branches.at(key).children;
        AddChildren(children, std::move(difference.added));
        children.Remove(std::move(difference.removed));
    }
}

/// However many rows come and go, the view hears of one change.
void SessionTreeModel::Rearrange(const std::function<void()>& change) {
    emit layoutAboutToBeChanged();
    const QModelIndexList held = persistentIndexList();
    std::vector<std::optional<Row>> rows;
    for (const QModelIndex& index : held) rows.push_back(RowOf(index));

    change();
    PlaceBranches();

    QModelIndexList moved;
    for (auto row = rows.begin(); const QModelIndex& old : held) {
        const OpenBranch* branch = FindBranch(old.internalId());
        const auto place = branch && *row ? branch->children.FindRow(**row, old.row()) : std::nullopt;
        moved.push_back(place ? createIndex(*place, 0, old.internalId()) : QModelIndex());
        ++row;
    }
    changePersistentIndexList(held, moved);
    emit layoutChanged();
}

void SessionTreeModel::PlaceBranches() {
    for (const auto& [key, node] : m_pinned) {
        if (m_branches.contains(key)) m_branches.at(key).children.ShowNode(node);
    }
    for (auto& [key, branch] : m_branches) {
        if (key == kRoot) continue;
        const TreeBranch& siblings = m_branches.at(branch.parent).children;
        branch.row = siblings.FindRow({Row::Kind::Level, IdOf(key)}, branch.row).value_or(-1);
    }
    CloseOrphans();
}

/// Closes the branches that have lost their row, and then those below them.
void SessionTreeModel::CloseOrphans() {
    const auto closeIfOrphan = [this](const auto& entry) {
        const auto& [key, branch] = entry;
        if (branch.row >= 0 && m_branches.contains(branch.parent)) return false;
        m_watch->Close(IdOf(key));
        return true;
    };
    while (std::erase_if(m_branches, closeIfOrphan) > 0) {
    }
}

void SessionTreeModel::FillChildren(const QModelIndex& index) {
    if (!hasChildren(index) || IsFilled(index)) return;
    const NodeId node = RowOf(index)->node;
    OpenBranch branch{.parent = index.internalId(), .row = index.row()};
    AddChildren(branch.children, m_watch->Open(node));
    if (branch.children.RowCount() == 0) return;
    beginInsertRows(index, 0, branch.children.RowCount() - 1);
    m_branches.emplace(KeyOf(node), std::move(branch));
    endInsertRows();
}

void SessionTreeModel::ClearItem(const QModelIndex& index) {
    if (!index.isValid() || rowCount(index) == 0) return;
    beginRemoveRows(index, 0, rowCount(index) - 1);
    m_branches.at(KeyOf(RowOf(index)->node)).row = -1;
    CloseOrphans();
    endRemoveRows();
}

QModelIndex SessionTreeModel::Reveal(NodeId node) {
    if (!m_store) return {};
    const std::vector<NodeInfo> path = m_store->GetPath(node, m_ordering);
    m_pinned.clear();
    Update();

    QModelIndex found;
    for (const NodeInfo& step : path) {
        FillChildren(found);
        if (!IsFilled(found)) return {};
        TreeBranch& siblings = m_branches.at(KeyOf(step.parent)).children;
        const Row wanted{step.values.IsLeaf() ? Row::Kind::Leaf : Row::Kind::Level, step.id};
        if (!siblings.FindRow(wanted)) Rearrange([&] { siblings.ShowNode(step.id); });
        const auto row = siblings.FindRow(wanted);
        if (!row) return {};
        found = index(*row, 0, found);
    }
    return found;
}

void SessionTreeModel::TurnPage(const QModelIndex& parent, Page page) {
    if (!IsFilled(parent)) return;
    TreeBranch& children = m_branches.at(parent.isValid() ? KeyOf(RowOf(parent)->node) : kRoot).children;
    const auto first = static_cast<ptrdiff_t>(children.CountEarlier());
    const auto size = static_cast<ptrdiff_t>(TreeBranch::kPageSize);
    const std::array<ptrdiff_t, 4> starts{0, first - size, first + size, PTRDIFF_MAX};
    m_pinned.clear();
    Rearrange([&] { children.ShowPageFrom(starts[static_cast<size_t>(page)]); });
}

void SessionTreeModel::Pin(const QModelIndex& index) {
    m_pinned.clear();
    for (QModelIndex at = index; at.isValid(); at = at.parent()) {
        if (const auto row = RowOf(at); row && row->IsNode()) m_pinned.emplace_back(at.internalId(), row->node);
    }
}

const SessionTreeModel::OpenBranch* SessionTreeModel::FindBranch(Key key) const {
    const auto found = m_branches.find(key);
    return found == m_branches.end() ? nullptr : &found->second;
}

const SessionTreeModel::OpenBranch* SessionTreeModel::BranchBelow(const QModelIndex& index) const {
    if (!index.isValid()) return FindBranch(kRoot);
    const auto row = RowOf(index);
    return row && row->kind == Row::Kind::Level ? FindBranch(KeyOf(row->node)) : nullptr;
}

std::optional<SessionTreeModel::Row> SessionTreeModel::RowOf(const QModelIndex& index) const {
    const OpenBranch* branch = index.isValid() ? FindBranch(index.internalId()) : nullptr;
    if (!branch || index.row() >= branch->children.RowCount()) return std::nullopt;
    return branch->children.RowAt(index.row());
}

std::optional<NodeInfo> SessionTreeModel::NodeOf(const QModelIndex& index) const {
    const auto row = RowOf(index);
    return row && row->IsNode() ? m_store->GetNode(row->node, m_ordering) : std::nullopt;
}

QModelIndex SessionTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || row >= rowCount(parent) || column != 0) return {};
    return createIndex(row, 0, parent.isValid() ? KeyOf(RowOf(parent)->node) : kRoot);
}

QModelIndex SessionTreeModel::parent(const QModelIndex& index) const {
    const OpenBranch* branch = index.internalId() == kRoot ? nullptr : FindBranch(index.internalId());
    return branch ? createIndex(branch->row, 0, branch->parent) : QModelIndex();
}

int SessionTreeModel::rowCount(const QModelIndex& parent) const {
    const OpenBranch* branch = BranchBelow(parent);
    return branch ? branch->children.RowCount() : 0;
}

bool SessionTreeModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return rowCount() > 0;
    const auto row = RowOf(parent);
    return row && row->kind == Row::Kind::Level;
}

QVariant SessionTreeModel::data(const QModelIndex& index, int role) const {
    const auto row = RowOf(index);
    if (row && !row->IsNode()) return RestData(index, row->kind == Row::Kind::Earlier, role);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::DecorationRole) return {};
    const auto node = NodeOf(index);
    if (!node) return {};
    if (role == Qt::DecorationRole) return NodeIcon(node->values, m_store->Kind(), m_rules);
    const QString label = DisplayLine(m_labels.GetNodeLabel(node->values));
    return role == Qt::DisplayRole ? label : PlainToolTip(label);
}

QVariant SessionTreeModel::RestData(const QModelIndex& index, bool earlier, int role) const {
    const TreeBranch& children = FindBranch(index.internalId())->children;
    switch (role) {
        case Qt::DisplayRole:
            return earlier ? NumberText(children.CountEarlier()) + " more above"
                           : NumberText(children.CountLater()) + " more below";
        case Qt::ToolTipRole:
            return "Double-click to show them. The context menu leads to the first and the last.";
        case Qt::DecorationRole:
            return Icon(earlier ? "up" : "down", Tone::Accent);
        case Qt::ForegroundRole:
            return ToneColor(Tone::Accent);
        default:
            return {};
    }
}

}  // namespace ql
