// One ordering of a session tree as an item model. It knows only the open branches, and follows them in batches.
#pragma once

#include <QAbstractItemModel>
#include <functional>
#include <memory>
#include <unordered_map>

#include "store/tree/TreeWatch.h"
#include "views/tree/TreeBranch.h"

namespace ql {

class NodeLabels;
class RuleTexts;

class SessionTreeModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    using Row = TreeBranch::Row;
    enum class Page { First, Previous, Next, Last };

    SessionTreeModel(Ordering ordering, const NodeLabels& labels, const RuleTexts& rules, QObject* parent = nullptr);

    /// Shows the top level of the store, or nothing for a null one.
    void SetStore(std::shared_ptr<CTreeMDB> store);
    const std::shared_ptr<CTreeMDB>& Store() const { return m_store; }
    /// Takes up what happened in the store since the last call; false when nothing did.
    bool Update();

    /// Nothing for a row that is no node, and for a node that is gone.
    std::optional<NodeInfo> NodeOf(const QModelIndex& index) const;
    std::optional<Row> RowOf(const QModelIndex& index) const;

    bool IsFilled(const QModelIndex& index) const { return BranchBelow(index) != nullptr; }
    void FillChildren(const QModelIndex& index);
    void ClearItem(const QModelIndex& index);
    /// Fills the branches above the node. Invalid when it is gone.
    QModelIndex Reveal(NodeId node);

    void TurnPage(const QModelIndex& parent, Page page);
    /// New nodes will not push this one, or those above it, off their pages.
    void Pin(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    /// The id of a branch's node. The indexes of its rows carry it, so a stale index finds nothing.
    using Key = quintptr;

    struct OpenBranch {
        TreeBranch children;
        Key parent = 0;
        int row = 0;  ///< in its parent
    };

    const OpenBranch* FindBranch(Key key) const;
    const OpenBranch* BranchBelow(const QModelIndex& index) const;
    void AddChildren(TreeBranch& branch, std::vector<NodeId> nodes) const;
    void ReadAgain();
    void Apply(const std::vector<TreeChange>& changes);
    void Rearrange(const std::function<void()>& change);
    void PlaceBranches();
    void CloseOrphans();
    QVariant RestData(const QModelIndex& index, bool earlier, int role) const;

    const Ordering m_ordering;
    const NodeLabels& m_labels;
    const RuleTexts& m_rules;
    std::shared_ptr<CTreeMDB> m_store;
    std::optional<TreeWatch> m_watch;
    std::unordered_map<Key, OpenBranch> m_branches;
    std::vector<std::pair<Key, NodeId>> m_pinned;
};

}  // namespace ql
