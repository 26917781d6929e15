#include "controls/CheckRows.h"

#include <algorithm>
#include <memory>

namespace ql {

CheckRowsModel::CheckRowsModel(QStringList texts, bool checked, QObject* parent)
    : QAbstractListModel(parent),
      m_texts(std::move(texts)),
      m_checked(static_cast<size_t>(m_texts.size()), checked),
      m_checkedCount(checked ? m_checked.size() : 0) {}

int CheckRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_texts.size());
}

QVariant CheckRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole) return m_texts[index.row()];
    if (role == Qt::CheckStateRole) return IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool CheckRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || m_readOnly || !index.isValid() || index.row() >= rowCount()) return false;
    if (Set(index.row(), value.toInt() == Qt::Checked)) {
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit ChecksChanged();
    }
    return true;
}

Qt::ItemFlags CheckRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (m_readOnly) return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

std::vector<bool> CheckRowsModel::Checks() const {
    return {m_checked.begin(), m_checked.end()};
}

void CheckRowsModel::SetChecked(std::span<const int> rows, bool checked) {
    int first = rowCount();
    int last = -1;
    for (const int row : rows) {
        if (!Set(row, checked)) continue;
        first = std::min(first, row);
        last = std::max(last, row);
    }
    if (last < 0) return;
    emit dataChanged(index(first), index(last), {Qt::CheckStateRole});
    emit ChecksChanged();
}

void CheckRowsModel::SetAllChecked(bool checked) {
    if (rowCount() == 0) return;
    std::ranges::fill(m_checked, checked);
    m_checkedCount = checked ? m_checked.size() : 0;
    emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
    emit ChecksChanged();
}

void CheckRowsModel::SetChecks(const std::vector<bool>& checks) {
    if (rowCount() == 0) return;
    for (int row = 0; row < rowCount(); ++row) Set(row, checks.at(static_cast<size_t>(row)));
    emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
    emit ChecksChanged();
}

void CheckRowsModel::SetReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

bool CheckRowsModel::Set(int row, bool checked) {
    char& stored = m_checked.at(static_cast<size_t>(row));
    if ((stored != 0) == checked) return false;
    stored = checked;
    if (checked) {
        ++m_checkedCount;
    } else {
        --m_checkedCount;
    }
    return true;
}

CheckRowsView::CheckRowsView(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
}

void CheckRowsView::SetRows(CheckRowsModel* model) {
    // The view makes a selection model for each model, and leaves the one before to its caller.
    const std::unique_ptr<QItemSelectionModel> old(selectionModel());
    model->setParent(this);
    setModel(model);
    if (m_rows) m_rows->deleteLater();
    m_rows = model;
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& first, const QModelIndex& last) {
        if (first == last) Spread(first);
    });
}

void CheckRowsView::Spread(const QModelIndex& changed) {
    if (m_spreading || !selectionModel()->isSelected(changed)) return;
    m_spreading = true;
    std::vector<int> rows;
    for (const QModelIndex& selected : selectionModel()->selectedIndexes()) rows.push_back(selected.row());
    m_rows->SetChecked(rows, m_rows->IsChecked(changed.row()));
    m_spreading = false;
}

}  // namespace ql
