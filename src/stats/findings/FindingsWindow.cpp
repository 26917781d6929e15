/*
 * Lays out a floating window with a tool bar above a live list, and keeps track of whether the
 * list holds rows that the user has not yet seen. Row signals of the model keep the highest key
 * present up to date; showing the window, or having it visible when rows come, raises the seen
 * mark to that key. A derived class must call SetUp before the window is shown, since the show
 * event already reads the list.
 */
#include "stats/findings/FindingsWindow.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/Icons.h"
#include "stats/LiveList.h"

namespace ql {

QString FindingTimeText(Seconds time) {
    return DisplayLine(FormatLocalTime(time, "%a, %b %d,%H:%M"));
}

FindingsWindow::FindingsWindow(const QString& title, QSize size, std::atomic<uint64_t>& newestSeen, HelpContext help,
                               QWidget* owner)
    : CQZMiniFrameWnd(title, size, owner), m_newestSeen(newestSeen) {
    SetHelpContext(this, help);
}

void FindingsWindow::SetUp(LiveListBase* list, const QList<QAction*>& toolBar) {
    auto* bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(kPaneToolIconSize);
    AddActions(bar, toolBar);
    bar->addSeparator();
    QAction* help = bar->addAction(Icon("question"), "Help");
    help->setToolTip("Open the help about this list");
    connect(help, &QAction::triggered, this, [this] { ShowHelp(HelpContextOf(this), this); });
    // An action that carries a menu has no command of its own, so a click anywhere on its button
    // opens the menu.
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
        if (button->defaultAction() && button->defaultAction()->menu()) button->setPopupMode(QToolButton::InstantPopup);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(list);

    m_list = list;
    connect(list->model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { NoteArrivals(first, last); });
    connect(list->model(), &QAbstractItemModel::rowsRemoved, this, &FindingsWindow::NoteRemovals);
    // The signals are connected before the first Refresh, so that the rows it brings in are
    // counted too.
    list->FollowWhileHidden();
    list->Refresh();
}

void FindingsWindow::showEvent(QShowEvent* event) {
    // Qt already counts the widget as visible when it sends this event, so the test in
    // NoteWhatIsSeen passes.
    NoteWhatIsSeen();
    CQZMiniFrameWnd::showEvent(event);
}

void FindingsWindow::NoteArrivals(int first, int last) {
    const auto& model = static_cast<const ListModelBase&>(*m_list->model());
    for (int row = first; row <= last; ++row) m_newestKey = std::max(m_newestKey, model.KeyAt(row));
    NoteWhatIsSeen();
}

/// Deleting the unmarked rows of every age, for one, may take all that was news.
void FindingsWindow::NoteRemovals() {
    // The highest key may have gone, so it is sought afresh: of keys 3, 5 and 9, losing 9 leaves
    // 5. An empty list gives the range 0 to -1, which leaves 0.
    m_newestKey = 0;
    NoteArrivals(0, m_list->model()->rowCount() - 1);
}

void FindingsWindow::NoteWhatIsSeen() {
    // The maximum keeps the mark from falling when the newest rows are deleted: with 9 seen and 5
    // left, it stays 9.
    if (isVisible() || m_list->model()->rowCount() == 0) m_newestSeen = std::max(m_newestSeen.load(), m_newestKey);
}

}  // namespace ql
