// One ordering of the logged or of the blocked sessions, as a page of the left pane.
#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>

#include "controls/Pane.h"
#include "store/tree/TreeNode.h"
#include "views/FindBar.h"
#include "views/NodeLabels.h"

namespace ql {

class CEventTreeCtrl;
class CKTAApp;
class CommandSet;
class CTextView;
class CTreeMDB;
class SessionTreeModel;

/// It has rows only while it is shown, and then its selection is what `content` shows.
class CKTAView final : public QWidget, public Pane, private Searchable {
    Q_OBJECT

public:
    CKTAView(CKTAApp& app, TreeKind kind, Ordering ordering, CTextView& content, QWidget* parent = nullptr);
    ~CKTAView() override;

    /// Opens the branches above the node and selects it, now or when the view is shown.
    void Select(NodeId node);
    /// False while the view is hidden or empty.
    bool SelectFirstSession();
    CEventTreeCtrl& Tree() const { return *m_tree; }

    bool CanDo(EditCommand command) const override;
    void Do(EditCommand command) override;
    void OnCleared() override { Poll(); }

private:
    struct SearchPlace {
        NodeId start;
        NodeId position;
        bool wrapped = false;
    };

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void RestartSearch() override { m_search.reset(); }
    SearchStep SearchOn(const Keyword& keyword) override;

    void AddCommands();
    std::shared_ptr<CTreeMDB> VisibleStore() const;
    void Attach();
    void Poll();
    void OnSelectionChanged();
    void ShowSelection();
    void OpenMenu(QPoint globalPosition);

    void DeleteSelection();
    std::vector<NodeId> Successors() const;
    void ShowProxyServer();

    CKTAApp& m_app;
    const TreeKind m_kind;
    const Ordering m_ordering;
    CTextView& m_content;
    const NodeLabels m_labels;
    SessionTreeModel* const m_model;
    CEventTreeCtrl* const m_tree;
    FindBar* const m_findBar;
    CommandSet* const m_commands;
    QList<QAction*> m_nodeMenu;
    QList<QAction*> m_pageMenu;
    QTimer m_poll;
    QTimer m_relabel;

    NodeId m_selection = kRootNode;  ///< the root for none; kept while the view is hidden
    std::weak_ptr<CTreeMDB> m_selectionStore;
    StationId m_proxy = 0;  ///< of the selection
    std::optional<SearchPlace> m_search;
};

}  // namespace ql
