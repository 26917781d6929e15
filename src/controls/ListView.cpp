/*
 * Shows a ListModelBase as a flat table and gives out its selection as row numbers, keys or text.
 * The constructor fixes the look and sizes the columns once from the model's headings.
 * SelectedRows feeds the selection queries: SelectedKeys, SelectionText and the fallback in
 * SelectedRow build on it, and CopySelection puts the text on the clipboard. Row numbers shift
 * when the model sorts or updates, so a choice that must outlast that is kept as a key and found
 * again through Select.
 */
#include "controls/ListView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include "controls/Guidance.h"

namespace ql {

ListView::ListView(ListModelBase* model, QString guidance, QWidget* parent)
    : QTreeView(parent), m_model(model), m_guidance(std::move(guidance)) {
    setModel(model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    setSelectionMode(ExtendedSelection);
    // setSortingEnabled sorts at once by the header's indicator, so column -1 must be set first
    // for the list to start in the order of arrival.
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);

    const int character = fontMetrics().horizontalAdvance('0');
    for (int column = 0; column < model->columnCount(); ++column) {
        // The wider of the two wins: at 7 pixels a character, a width of 12 asks for 84 pixels,
        // but a title that needs 95 gets 95.
        setColumnWidth(column, std::max(model->ColumnWidth(column) * character, header()->sectionSizeHint(column)));
    }
    // A stretched column of numbers would carry them far from their row.
    const int lastAlignment =
        model->headerData(model->columnCount() - 1, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
    header()->setStretchLastSection((lastAlignment & Qt::AlignRight) == 0);
}

QSize ListView::sizeHint() const {
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    return {std::max(QTreeView::sizeHint().width(), header()->length() + bar + 2 * frameWidth()),
            QTreeView::sizeHint().height()};
}

void ListView::SetGuidance(QString guidance) {
    m_guidance = std::move(guidance);
    // The guidance is painted on the viewport, so that is what must be repainted, not the frame
    // around it.
    viewport()->update();
}

bool ListView::HasSelection() const {
    return selectionModel()->hasSelection();
}

std::vector<int> ListView::SelectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        // Ranges come in the order of selection and may share rows: 4-5 and 2-4 give 4, 5, 2, 3,
        // 4, which sorting and then dropping adjacent repeats turns into 2, 3, 4, 5.
        for (int row = range.top(); range.isValid() && row <= range.bottom(); ++row) rows.push_back(row);
    }
    std::ranges::sort(rows);
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::vector<ListModelBase::Key> ListView::SelectedKeys() const {
    std::vector<ListModelBase::Key> keys;
    for (const int row : SelectedRows()) keys.push_back(m_model->KeyAt(row));
    return keys;
}

int ListView::SelectedRow() const {
    // The current row need not be selected, for instance after a Ctrl+click that deselects it;
    // with no current row the test fails too.
    if (selectionModel()->isSelected(currentIndex())) return currentIndex().row();
    const std::vector<int> rows = SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

bool ListView::Select(ListModelBase::Key key) {
    const QModelIndex index = m_model->IndexOf(key);
    if (!index.isValid()) return false;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
    return true;
}

QString ListView::SelectionText() const {
    QString text;
    for (const int row : SelectedRows()) {
        QStringList cells;
        for (int column = 0; column < m_model->columnCount(); ++column) {
            // Cells follow the model's column order, even if the user has dragged the headers, and
            // hidden columns are left out.
            if (!isColumnHidden(column)) cells << m_model->index(row, column).data().toString();
        }
        text += cells.join('\t') + '\n';
    }
    return text;
}

void ListView::CopySelection() {
    // With nothing selected the clipboard keeps what it had.
    if (const QString text = SelectionText(); !text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void ListView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    if (m_model->rowCount() == 0) PaintGuidance(viewport(), m_guidance);
}

void ListView::keyPressEvent(QKeyEvent* event) {
    // Taken before the base class, which would copy only the current cell.
    if (event == QKeySequence::Copy) return CopySelection();
    QTreeView::keyPressEvent(event);
}

void ListView::contextMenuEvent(QContextMenuEvent* event) {
    const QRect current = visualRect(currentIndex());
    // A menu key opens the menu at the middle of the current row, unless that row is scrolled out
    // of sight or there is none.
    const bool atRow = event->reason() == QContextMenuEvent::Keyboard && viewport()->rect().intersects(current);
    emit MenuRequested(atRow ? viewport()->mapToGlobal(current.center()) : event->globalPos());
}

void ListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTreeView::selectionChanged(selected, deselected);
    emit SelectionChanged();
}

void ListView::rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
    // Or a neighbour would be selected in its place, and the next command would hit a row that nobody chose.
    if (currentIndex().row() >= first && currentIndex().row() <= last) selectionModel()->clearCurrentIndex();
    QTreeView::rowsAboutToBeRemoved(parent, first, last);
}

// A repaint is enough, since all rows share one height and new data moves nothing.
void ListView::dataChanged(const QModelIndex&, const QModelIndex&, const QList<int>&) {
    // The base would visit every row of the range.
    viewport()->update();
}

}  // namespace ql
