// The view of a ListModel: sortable columns, a context menu, and a line of guidance while it is empty.
#pragma once

#include <QTreeView>

#include "controls/ListModel.h"

namespace ql {

class ListView : public QTreeView {
    Q_OBJECT

public:
    /// It starts in the order of arrival; sortByColumn chooses another.
    ListView(ListModelBase* model, QString guidance, QWidget* parent = nullptr);

    void SetGuidance(QString guidance);
    /// Wide enough for all the columns as they were first given.
    QSize sizeHint() const override;

    bool HasSelection() const;
    /// From top to bottom.
    std::vector<int> SelectedRows() const;
    std::vector<ListModelBase::Key> SelectedKeys() const;
    /// The current row if it is selected, else the first selected one, else -1.
    int SelectedRow() const;
    /// Selects that row alone and scrolls to it; false when it is not listed.
    bool Select(ListModelBase::Key key);

    /// The selected rows, a line each, with tabs between the columns.
    QString SelectionText() const;
    virtual void CopySelection();

signals:
    void SelectionChanged();
    /// By the right button or the menu key.
    void MenuRequested(QPoint globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) override;
    void dataChanged(const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) override;

private:
    ListModelBase* const m_model;
    QString m_guidance;
};

}  // namespace ql
