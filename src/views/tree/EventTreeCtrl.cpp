#include "views/tree/EventTreeCtrl.h"

#include <QContextMenuEvent>
#include <QScrollBar>

#include "controls/Guidance.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/Views.h"

namespace ql {
namespace {

using Page = SessionTreeModel::Page;
using RowKind = SessionTreeModel::Row::Kind;

/// Several windows full; opening more at once would only keep the user waiting.
constexpr int kMostChains = 200;

bool IsBelow(const QModelIndex& index, const QModelIndex& top) {
    return index.isValid() && (index.parent() == top || IsBelow(index.parent(), top));
}

}  // namespace

CEventTreeCtrl::CEventTreeCtrl(SessionTreeModel* model, QString guidance, QWidget* parent)
    : QTreeView(parent), m_model(model), m_guidance(std::move(guidance)) {
    setModel(model);
    setHeaderHidden(true);
    setFrameShape(NoFrame);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(false);
    setIndentation(fontMetrics().height());
    setTextElideMode(Qt::ElideMiddle);
    connect(this, &QTreeView::expanded, this, &CEventTreeCtrl::OnExpanded);
    connect(this, &QTreeView::collapsed, this, &CEventTreeCtrl::OnCollapsed);
    connect(this, &QTreeView::doubleClicked, this, &CEventTreeCtrl::OnDoubleClicked);
}

void CEventTreeCtrl::TakeUpChanges() {
    const QPersistentModelIndex top = verticalScrollBar()->value() > 0 ? indexAt({0, 0}) : QModelIndex();
    if (!m_model->Update()) return;
    executeDelayedItemsLayout();
    if (top.isValid()) scrollTo(top, PositionAtTop);
    viewport()->update();
    emit SelectionChanged();
}

bool CEventTreeCtrl::Select(NodeId node) {
    const QModelIndex index = m_model->Reveal(node);
    if (!index.isValid()) return false;
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent()) expand(above);
    setCurrentIndex(index);
    m_model->Pin(index);
    scrollTo(index);
    return true;
}

void CEventTreeCtrl::ExpandVisibleBranch(const QModelIndex& top) {
    const QPersistentModelIndex branch = top;
    expand(branch);
    for (QModelIndex index = indexBelow(branch); IsBelow(index, branch); index = indexBelow(index)) {
        if (visualRect(index).bottom() >= viewport()->height()) break;
        if (m_model->hasChildren(index) && CountChildren(index) <= kLargeBranch) expand(index);
    }
}

void CEventTreeCtrl::TurnPage(Page page) {
    const QModelIndex parent = currentIndex().parent();
    m_model->TurnPage(parent, page);
    const int last = m_model->rowCount(parent) - 1;
    const bool atEnd = page == Page::Previous || page == Page::Last;
    QModelIndex index = m_model->index(atEnd ? last : 0, 0, parent);
    if (!m_model->NodeOf(index)) index = index.siblingAtRow(atEnd ? last - 1 : 1);
    setCurrentIndex(index);
    scrollTo(index, PositionAtCenter);
}

void CEventTreeCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    m_model->Pin(current);
    emit SelectionChanged();
}

// Commands act on the current row, so these two see to it that it is always the highlighted one.
QItemSelectionModel::SelectionFlags CEventTreeCtrl::selectionCommand(const QModelIndex& index, const QEvent*) const {
    return index.isValid() ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate;
}

void CEventTreeCtrl::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

void CEventTreeCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return OpenRow(currentIndex());
    if (event->key() == Qt::Key_Asterisk) return ExpandVisibleBranch(currentIndex());
    QTreeView::keyPressEvent(event);
}

void CEventTreeCtrl::contextMenuEvent(QContextMenuEvent* event) {
    if (!currentIndex().isValid()) setCurrentIndex(indexAt({0, 0}));
    const QRect current = visualRect(currentIndex());
    const bool atRow = event->reason() == QContextMenuEvent::Keyboard && viewport()->rect().intersects(current);
    emit MenuRequested(atRow ? viewport()->mapToGlobal(current.center()) : event->globalPos());
}

void CEventTreeCtrl::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    if (m_model->rowCount() == 0) PaintGuidance(viewport(), m_guidance);
}

void CEventTreeCtrl::OnExpanded(const QPersistentModelIndex& index) {
    if (m_model->IsFilled(index)) return;
    const int count = CountChildren(index);
    const bool wanted =
        count <= kLargeBranch || Ask(this, QText(Str::ExpandLargeBranch, count), QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Cancel) == QMessageBox::Ok;
    if (!index.isValid()) return;
    if (wanted) {
        m_model->FillChildren(index);
    } else {
        collapse(index);
    }
}

void CEventTreeCtrl::OnCollapsed(const QModelIndex& index) {
    if (IsBelow(currentIndex(), index)) setCurrentIndex(index);
    m_model->ClearItem(index);
}

void CEventTreeCtrl::OnDoubleClicked(const QPersistentModelIndex& index) {
    if (isExpanded(index)) return collapse(index);
    const bool isBranch = m_model->hasChildren(index);
    OpenRow(index);
    if (isBranch && index.isValid()) ExpandSingleChains(index);
}

void CEventTreeCtrl::OpenRow(const QModelIndex& index) {
    const auto row = m_model->RowOf(index);
    if (!row) return;
    if (!row->IsNode()) return TurnPage(row->kind == RowKind::Earlier ? Page::Previous : Page::Next);
    if (row->kind == RowKind::Level) expand(index);
}

void CEventTreeCtrl::ExpandSingleChains(const QModelIndex& top) {
    for (int row = 0; row < std::min(m_model->rowCount(top), kMostChains); ++row) {
        const QModelIndex child = m_model->index(row, 0, top);
        if (CountChildren(child) != 1) continue;
        expand(child);
        ExpandSingleChains(child);
    }
}

int CEventTreeCtrl::CountChildren(const QModelIndex& index) const {
    const auto node = m_model->NodeOf(index);
    return node ? node->childCount : 0;
}

}  // namespace ql
