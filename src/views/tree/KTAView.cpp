#include "views/tree/KTAView.h"

#include <QShowEvent>
#include <QVBoxLayout>

#include "app/KTAApp.h"
#include "controls/CommandSet.h"
#include "controls/CornerButton.h"
#include "controls/LongWork.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/App.h"
#include "core/strings/Views.h"
#include "views/content/TextView.h"
#include "views/tree/EventTreeCtrl.h"

namespace ql {
namespace {

constexpr Duration kPollInterval = 250ms;
/// Stations get their names, and rules new ones, without the tree knowing.
constexpr Duration kRelabelInterval = 2s;
constexpr size_t kNodesPerSearchStep = 4000;

QString GuidanceFor(TreeKind kind) {
    return kind == TreeKind::Blocks ? "Sessions that a rule blocks, or that you terminate, appear here."
                                    : "Sessions that the rules log appear here while tracing runs.";
}

}  // namespace

CKTAView::CKTAView(CKTAApp& app, TreeKind kind, Ordering ordering, CTextView& content, QWidget* parent)
    : QWidget(parent),
      m_app(app),
      m_kind(kind),
      m_ordering(ordering),
      m_content(content),
      m_labels(app.Data(), app.GetEngine().ruleTexts),
      m_model(new SessionTreeModel(ordering, m_labels, app.GetEngine().ruleTexts, this)),
      m_tree(new CEventTreeCtrl(m_model, GuidanceFor(kind))),
      m_findBar(new FindBar(QText(Str::FindEventInTree), *this, m_tree)),
      m_commands(new CommandSet(app.User(), WindowKind::SessionTree, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(m_tree);
    layout->addWidget(m_findBar);
    setFocusProxy(m_tree);
    m_tree->setAccessibleName(kind == TreeKind::Blocks ? "Blocked sessions" : "Logged sessions");
    new CCornerButton(m_tree);
    AddCommands();

    connect(m_tree, &CEventTreeCtrl::SelectionChanged, this, &CKTAView::OnSelectionChanged);
    connect(m_tree, &CEventTreeCtrl::MenuRequested, this, &CKTAView::OpenMenu);
    connect(&m_poll, &QTimer::timeout, this, &CKTAView::Poll);
    connect(&m_relabel, &QTimer::timeout, m_tree->viewport(), qOverload<>(&QWidget::update));
    connect(&content, &CTextView::MessageOpened, this, [this](NodeId leaf) {
        if (m_poll.isActive() && m_kind == TreeKind::Sessions) Select(leaf);
    });
}

CKTAView::~CKTAView() {
    // The children outlive the members that they refer to.
    m_tree->disconnect(this);
    m_model->SetStore(nullptr);
    delete m_findBar;
}

void CKTAView::AddCommands() {
    using Page = SessionTreeModel::Page;
    const auto current = [this] { return m_tree->currentIndex(); };
    const auto isBranch = [this, current] { return current().isValid() && m_model->hasChildren(current()); };
    const auto isExpanded = [this, current] { return m_tree->isExpanded(current()); };
    m_nodeMenu = {
        m_commands->Add({.text = "Expand &Level",
                         .run = [this, current] { m_tree->expand(current()); },
                         .enabled = [=] { return isBranch() && !isExpanded(); }}),
        m_commands->Add({.text = "Expand &Visible Branch",
                         .run = [this, current] { m_tree->ExpandVisibleBranch(current()); },
                         .enabled = isBranch}),
        m_commands->Add(
            {.text = "&Collapse", .run = [this, current] { m_tree->collapse(current()); }, .enabled = isExpanded}),
        nullptr,
        m_content.EditRuleAction(),
        m_commands->Add({.text = "&Delete",
                         .right = Command::DeleteSessions,
                         .icon = "delete",
                         .shortcut = QKeySequence(Qt::Key_Delete),
                         .run = [this] { DeleteSelection(); },
                         .enabled = [this] { return m_selection != kRootNode && !m_app.IsViewing(); }}),
        nullptr,
        m_commands->Add({.text = "Show &Proxy Server",
                         .icon = "network",
                         .run = [this] { ShowProxyServer(); },
                         .enabled = [this] { return m_proxy != 0; }}),
        m_commands->Add({.text = "&Find Event in Tree...",
                         .icon = "find",
                         .run = [this] { m_findBar->Open(); },
                         .enabled = [this] { return CanDo(EditCommand::FindInTree); }}),
    };
    m_pageMenu = {
        m_commands->Add({.text = "Show the &First Entries", .run = [this] { m_tree->TurnPage(Page::First); }}),
        m_commands->Add({.text = "Show the &Last Entries", .run = [this] { m_tree->TurnPage(Page::Last); }}),
    };
}

void CKTAView::OpenMenu(QPoint globalPosition) {
    const auto row = m_model->RowOf(m_tree->currentIndex());
    m_commands->Popup(globalPosition, row && !row->IsNode() ? m_pageMenu : m_nodeMenu);
}

bool CKTAView::CanDo(EditCommand command) const {
    return command == EditCommand::FindInTree && m_model->rowCount() > 0;
}

void CKTAView::Do(EditCommand) {
    m_findBar->OpenOrFindNext();
}

bool CKTAView::SelectFirstSession() {
    Poll();
    if (!m_model->Store()) return false;
    constexpr size_t kDeepestPath = 5;
    for (const NodeInfo& node : m_model->Store()->GetNextNodes(kRootNode, m_ordering, kDeepestPath)) {
        if (node.values.IsLeaf()) return m_tree->Select(node.id);
    }
    return false;
}

void CKTAView::Select(NodeId node) {
    if (m_model->Store()) {
        m_tree->Select(node);
    } else {
        m_selection = node;
        m_selectionStore = VisibleStore();
    }
}

// Minimising the window also shows and hides its widgets, spontaneously; that changes nothing here.
void CKTAView::showEvent(QShowEvent* event) {
    if (event->spontaneous() || m_poll.isActive()) return;
    Attach();
    m_poll.start(kPollInterval);
    m_relabel.start(kRelabelInterval);
}

void CKTAView::hideEvent(QHideEvent* event) {
    if (event->spontaneous()) return;
    m_poll.stop();
    m_relabel.stop();
    m_findBar->hide();
    m_model->SetStore(nullptr);
}

std::shared_ptr<CTreeMDB> CKTAView::VisibleStore() const {
    return m_app.User().HasAccess() ? m_app.Data().trees.Visible(m_kind) : nullptr;
}

void CKTAView::Attach() {
    const auto store = VisibleStore();
    const NodeId saved = store == m_selectionStore.lock() ? m_selection : kRootNode;
    m_selection = kRootNode;
    m_selectionStore = store;
    m_model->SetStore(store);
    if (!m_tree->Select(saved)) ShowSelection();
}

void CKTAView::Poll() {
    if (!m_poll.isActive()) return;
    if (VisibleStore() != m_model->Store()) return Attach();
    m_tree->TakeUpChanges();
}

void CKTAView::OnSelectionChanged() {
    if (!m_model->Store()) return;
    const auto row = m_model->RowOf(m_tree->currentIndex());
    const NodeId selection = row && row->IsNode() ? row->node : kRootNode;
    if (std::exchange(m_selection, selection) == selection) return;
    if (m_search && m_search->position != selection) RestartSearch();
    ShowSelection();
}

void CKTAView::ShowSelection() {
    const auto& store = m_model->Store();
    m_proxy = store ? store->GetServerValue(m_selection, m_ordering) : 0;
    m_commands->Update();
    const auto node = m_model->NodeOf(m_tree->currentIndex());
    if (node && node->values.IsLeaf()) {
        m_content.SelectTreeItem(*store, *node);
    } else if (node && m_kind == TreeKind::Blocks) {
        m_content.SelectBlockedBranch(store, m_ordering, *node);
    } else if (node && node->values.Kind() == NodeKind::Rule) {
        m_content.SelectRule(node->values.Event());
    } else {
        m_content.Clear();
    }
}

SearchStep CKTAView::SearchOn(const Keyword& keyword) {
    if (!m_model->Store()) return SearchStep::Completed;
    if (!m_search) m_search = {m_selection, m_selection};
    const auto nodes = m_model->Store()->GetNextNodes(m_search->position, m_ordering, kNodesPerSearchStep);
    for (const NodeInfo& node : nodes) {
        if (node.id == m_search->start) return SearchStep::Completed;
        m_search->position = node.id;
        if (!keyword.Matches(m_labels.GetNodeLabel(node.values))) continue;
        const SearchPlace place = *m_search;
        const bool selected = m_tree->Select(node.id);
        m_search = place;
        if (selected) return SearchStep::Found;
    }
    if (nodes.size() == kNodesPerSearchStep) return SearchStep::Unfinished;
    if (m_search->start == kRootNode || std::exchange(m_search->wrapped, true)) return SearchStep::Completed;
    m_search->position = kRootNode;
    return SearchStep::Unfinished;
}

void CKTAView::DeleteSelection() {
    const auto store = m_model->Store();
    const NodeId doomed = m_selection;
    const std::vector<NodeId> successors = Successors();
    if (!store || !Confirm(this, QText(Str::DeleteEventsQuestion))) return;

    m_content.Clear();
    DeleteResult result;
    RunLongWork(this, QText(Str::DeletingLogFiles), [&] { result = store->DeleteSubtree(m_ordering, doomed); });
    Poll();
    if (m_selection == doomed) {
        ShowSelection();
    } else {
        std::ranges::find_if(successors, [this](NodeId node) { return m_tree->Select(node); });
    }
    m_tree->setFocus();
    if (result.kept > 0) {
        ShowWarning(this,
                    "Events whose log files are in use or cannot be deleted were kept: " + NumberText(result.kept));
    }
}

/// What to select once the selection is gone, the best first: its neighbours, then those of the branches above it.
std::vector<NodeId> CKTAView::Successors() const {
    std::vector<NodeId> nodes;
    for (QModelIndex index = m_tree->currentIndex(); index.isValid(); index = index.parent()) {
        for (const int row : {index.row() + 1, index.row() - 1}) {
            if (const auto node = m_model->NodeOf(index.siblingAtRow(row))) nodes.push_back(node->id);
        }
    }
    return nodes;
}

void CKTAView::ShowProxyServer() {
    const auto proxy = m_app.Data().servers.GetStation(m_proxy);
    if (!proxy) throw Error("The proxy server is no longer among the known servers.");
    ShowInformation(this, DisplayText(Format("Proxy server: %s\nIP address: %s\nPhysical address: %s",
                                             LabelText(proxy->name), proxy->ip, proxy->mac)));
}

}  // namespace ql
