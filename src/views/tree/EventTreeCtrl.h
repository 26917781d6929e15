// The tree widget of a session tree: fills a branch when it opens, empties it when it closes, and holds still while
// sessions arrive.
#pragma once

#include <QTreeView>

#include "views/tree/SessionTreeModel.h"

namespace ql {

class CEventTreeCtrl final : public QTreeView {
    Q_OBJECT

public:
    /// With more children a branch opens only after a question.
    static constexpr int kLargeBranch = 1500;

    CEventTreeCtrl(SessionTreeModel* model, QString guidance, QWidget* parent = nullptr);

    void TakeUpChanges();
    /// Opens the branches above the node and selects it; false when it is gone.
    bool Select(NodeId node);

    /// Expands the item and all below it, down to the edge of the window.
    void ExpandVisibleBranch(const QModelIndex& top);
    /// Of the branch that the current row lies in.
    void TurnPage(SessionTreeModel::Page page);

signals:
    /// The current row may be another, or gone.
    void SelectionChanged();
    void MenuRequested(QPoint globalPosition);

private:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    void OnExpanded(const QPersistentModelIndex& index);
    void OnCollapsed(const QModelIndex& index);
    void OnDoubleClicked(const QPersistentModelIndex& index);
    void OpenRow(const QModelIndex& index);
    void ExpandSingleChains(const QModelIndex& top);
    int CountChildren(const QModelIndex& index) const;

    SessionTreeModel* const m_model;
    const QString m_guidance;
};

}  // namespace ql
