#include "shell/PaneArea.h"

#include <QApplication>
#include <QPointer>
#include <QSplitter>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "app/KTAApp.h"
#include "controls/CornerButton.h"
#include "controls/Icons.h"
#include "controls/PlainText.h"
#include "core/strings/Frame.h"
#include "shell/KeyboardSplit.h"
#include "shell/Layout.h"
#include "shell/PropertyView.h"
#include "stats/InternalStatView.h"
#include "stats/SplPropSheet.h"
#include "stats/findings/AlertView.h"
#include "stats/findings/SecViolView.h"
#include "views/active/ActiveSessionsWnd.h"
#include "views/content/TextView.h"
#include "views/mail/MailChild.h"
#include "views/tree/EventTreeCtrl.h"
#include "views/tree/KTAView.h"

namespace ql {
namespace {

constexpr Duration kSettling = 1s;
constexpr Duration kFirstSessionPoll = 300ms;

struct TreePage {
    TreeKind kind;
    Ordering ordering;
    StringEntry title;
    const char* icon;
};

constexpr TreePage kTreePages[] = {
    {TreeKind::Sessions, SessionsOrdering::kServices, Str::ServicesPage, "service"},
    {TreeKind::Sessions, SessionsOrdering::kClients, Str::ClientsPage, "client"},
    {TreeKind::Sessions, SessionsOrdering::kServers, Str::ServersPage, "server"},
    {TreeKind::Sessions, SessionsOrdering::kRules, Str::RulesPage, "rules"},
    {TreeKind::Blocks, BlocksOrdering::kClientServerBlocker, Str::ClientServerBlockerPage, "client"},
    {TreeKind::Blocks, BlocksOrdering::kServerClientBlocker, Str::ServerClientBlockerPage, "server"},
    {TreeKind::Blocks, BlocksOrdering::kBlockerServerClient, Str::BlockerServerClientPage, "blocked"},
    {TreeKind::Blocks, BlocksOrdering::kBlockerClientServer, Str::BlockerClientServerPage, "shield"},
};

/// Only one of the two grows with the window.
void Split(QSplitter* splitter, QWidget* first, QWidget* second, const QWidget* grows) {
    splitter->addWidget(first);
    splitter->addWidget(second);
    splitter->setStretchFactor(first == grows ? 0 : 1, 1);
    splitter->setChildrenCollapsible(false);
}

void PlaceBar(QSplitter* splitter, int total, int first) {
    first = std::clamp(first, 1, std::max(total - splitter->handleWidth() - 1, 1));
    splitter->setSizes({first, total - splitter->handleWidth() - first});
}

/// A stored size of a pane for the area as it is now. The layout may have been left on another screen or at another
/// scale, so the pane keeps its share of the window rather than its pixels. `chrome` is what the window has besides the
/// area: menus, bars and borders.
int InProportion(int stored, int storedWindow, int chrome, int whole) {
    const int storedWhole = storedWindow - chrome;
    if (storedWhole <= 0) return stored;
    return static_cast<int>(int64_t{stored} * whole / storedWhole);
}

/// The focus alone makes the first row the current one.
bool IsUntouched(const QTreeView& tree) {
    const QModelIndex current = tree.currentIndex();
    return !current.isValid() || (current == tree.model()->index(0, 0) && !tree.isExpanded(current));
}

Pane* AbleTo(EditCommand command, QWidget* widget) {
    auto* pane = dynamic_cast<Pane*>(widget);
    return pane && widget->isVisible() && pane->CanDo(command) ? pane : nullptr;
}

}  // namespace

PaneArea::PaneArea(CKTAApp& app, FrameServices& frame, const WindowLayout& stored, QWidget* parent)
    : QWidget(parent),
      m_firstLayout(stored),
      m_outer(new QSplitter(Qt::Vertical, this)),
      m_inner(new QSplitter(Qt::Horizontal)),
      m_trees(new CPropertyViewParent),
      m_content(new CTextView(
          app, frame, nullptr,
          [&app](PaneKind kind, QWidget* parent) { return MakeMessageView(app.Data().logs, kind, parent); })),
      m_statistics(new CSplPropSheet(app, *m_content)),
      m_alerts(new CAlertView(app, this)),
      m_violations(new CSecViolView(app, this)),
      m_internalStat(app.GetOptions().showInternalStatistics ? new CInternalStatView(app, this) : nullptr) {
    AddTreePages(app);
    m_content->SetDefaultPage([this] { return m_statistics->ShowDefaultGraph(); });
    Split(m_inner, m_trees, m_content, m_content);
    Split(m_outer, m_inner, m_statistics, m_inner);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins({});
    column->addWidget(m_outer);

    m_trees->SelectTab(stored.values[layout::TreeTab]);
    m_statistics->setCurrentIndex(stored.values[layout::StatisticsTab]);
    ShowCornerButtons(stored.values[layout::CornerButtons] != 0);
    QTimer::singleShot(kSettling, this, [this] { m_settled = true; });
    startTimer(kFirstSessionPoll);
}

// The pages refer to the content pane.
PaneArea::~PaneArea() {
    delete m_trees;
}

void PaneArea::AddTreePages(CKTAApp& app) {
    for (const TreePage& page : kTreePages) {
        auto* view = new CKTAView(app, page.kind, page.ordering, *m_content);
        m_trees->Pages(page.kind == TreeKind::Sessions ? Side::Logged : Side::Blocked)
            .AddPage(view, Icon(page.icon), QText(page.title));
        if (page.kind == TreeKind::Sessions && page.ordering == SessionsOrdering::kRules) m_rulesPage = view;
    }
    m_trees->Pages(Side::Logged)
        .AddPage(new CActiveSessionsWnd(app, *m_content), Icon("activity"), QText(Str::ActiveSessionsPage));
}

void PaneArea::RefreshTreePane() {
    QWidget* page = m_trees->ShownPage();
    const bool dependsOnRules = m_trees->ShownSide() == Side::Blocked || page == m_rulesPage;
    if (!dependsOnRules || !page->isVisible()) return;
    // A tree page reads its rows anew each time it is shown.
    page->hide();
    page->show();
}

void PaneArea::StoreLayout(WindowLayout& stored) const {
    stored.values[layout::LeftWidth] = m_trees->width();
    stored.values[layout::UpperHeight] = m_inner->height();
    stored.values[layout::CornerButtons] = m_cornerButtons;
    stored.values[layout::TreeTab] = m_trees->Tab();
    stored.values[layout::StatisticsTab] = m_statistics->currentIndex();
}

/// The window manager may size the window more than once before it stands, so the bars are placed each time.
void PaneArea::resizeEvent(QResizeEvent*) {
    if (m_settled) return;
    const WindowLayout& stored = m_firstLayout;
    const QSize chrome = window()->size() - size();
    const int upper = stored.stored ? InProportion(stored.values[layout::UpperHeight], stored.bottom - stored.top,
                                                   chrome.height(), height())
                                    : 2 * height() / 3;
    PlaceBar(m_outer, height(), upper);
    PlaceBar(m_inner, width(),
             InProportion(stored.values[layout::LeftWidth], stored.right - stored.left, chrome.width(), width()));
}

/// Opens the first session that there is, unless the user has been quicker.
void PaneArea::timerEvent(QTimerEvent* event) {
    auto* view = qobject_cast<CKTAView*>(m_trees->ShownPage());
    if (!view || !IsUntouched(view->Tree()) || view->SelectFirstSession()) killTimer(event->timerId());
}

CStatGraph& PaneArea::Graph() const {
    return m_statistics->Graph();
}

Pane* PaneArea::PaneFor(EditCommand command) const {
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (Pane* pane = AbleTo(command, widget)) return pane;
    }
    for (QWidget* widget : {m_trees->ShownPage(), static_cast<QWidget*>(m_content)}) {
        if (Pane* pane = AbleTo(command, widget)) return pane;
    }
    return nullptr;
}

void PaneArea::Tell(const std::function<void(Pane&)>& news) const {
    // A pane may open a box, and the widgets come and go meanwhile.
    QList<QPointer<QWidget>> widgets;
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (dynamic_cast<Pane*>(widget)) widgets << widget;
    }
    for (const QPointer<QWidget>& widget : widgets) {
        if (widget) news(dynamic_cast<Pane&>(*widget));
    }
}

void PaneArea::FocusTrees() {
    if (auto* view = m_trees->ShownPage()->findChild<QAbstractItemView*>()) view->setFocus();
}

void PaneArea::ShowCornerButtons(bool shown) {
    m_cornerButtons = shown;
    for (CCornerButton* button : findChildren<CCornerButton*>()) button->setVisible(shown);
}

void PaneArea::MoveSplitter(Qt::Orientation orientation) {
    m_settled = true;
    StartKeyboardSplit(orientation == Qt::Horizontal ? m_inner : m_outer);
}

}  // namespace ql
