#include "controls/CheckListView.h"

namespace ql {

CheckListView::CheckListView(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemChanged, this, &CheckListView::Spread);
}

QListWidgetItem* CheckListView::AddRow(const QString& text, bool checked) {
    auto* row = new QListWidgetItem(text, this);
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    row->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return row;
}

void CheckListView::Spread(QListWidgetItem* changed) {
    if (m_spreading || !changed->isSelected()) return;
    m_spreading = true;
    for (QListWidgetItem* row : selectedItems()) row->setCheckState(changed->checkState());
    m_spreading = false;
}

}  // namespace ql
