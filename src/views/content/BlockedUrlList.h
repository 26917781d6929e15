// The blocked sessions under a branch of the blocked-sessions tree, a row each, with the blocker toggle.
#pragma once

#include <memory>

#include "controls/ListView.h"
#include "store/tree/TreeNode.h"

namespace ql {

class CKTAApp;
class CommandSet;
class CTreeMDB;
class NodeLabels;
struct EventRecord;

struct BlockedUrlRow {
    NodeId node;
    Seconds start{};
    EventId event = 0;
    bool hasLog = false;
    QString client, server, path, rule, action;
};

class CBlockedUrlList final : public ListView {
    Q_OBJECT

public:
    enum Column { kDateTime, kClient, kServer, kPath, kRule, kAction, kColumns };

    CBlockedUrlList(CKTAApp& app, const NodeLabels& labels, QWidget* parent = nullptr);
    ~CBlockedUrlList() override;

    /// Lists the leaves below the branch, in the order of their start times.
    void Fill(std::shared_ptr<CTreeMDB> store, Ordering ordering, NodeId branch);
    /// Forgets the branch.
    void Empty();
    /// Takes up new blocked sessions below the branch; after a deletion, whose node places may be reused, it fills the
    /// list again. Also called once a second while it is shown.
    void Update();

    int RowCount() const;
    const BlockedUrlRow& Row(int row) const;
    /// The event of the row that the menu was opened on, -1 for none.
    EventId MenuEvent() const { return m_menuEvent; }

    /// The rows as fixed-width lines of that many characters, under a line of the column titles.
    QStringList PrintLines(int characters) const;

private:
    std::vector<BlockedUrlRow> ReadRows(std::span<const NodeId> leaves) const;
    BlockedUrlRow MakeRow(NodeId leaf, const EventRecord& session) const;
    void ShowDetails(const QModelIndex& index, QPoint globalPosition);
    void OpenMenu(QPoint globalPosition);

    CKTAApp& m_app;
    const NodeLabels& m_labels;
    ListModel<BlockedUrlRow>* const m_model;
    CommandSet* const m_commands;
    QAction* m_toggleBlocker;
    std::shared_ptr<CTreeMDB> m_store;
    Ordering m_ordering = 0;
    NodeId m_branch;
    uint64_t m_revision = 0;
    EventId m_menuEvent = -1;
};

}  // namespace ql
