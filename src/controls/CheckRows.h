// Rows of text that each carry a check box, for lists too long for an item widget each: a model over the texts, and
// a view that checks every selected row at once.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <span>
#include <vector>

namespace ql {

class CheckRowsModel final : public QAbstractListModel {
    Q_OBJECT

public:
    CheckRowsModel(QStringList texts, bool checked, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool IsChecked(int row) const { return m_checked.at(static_cast<size_t>(row)) != 0; }
    size_t CheckedCount() const { return m_checkedCount; }
    /// Row by row, whether it is checked.
    std::vector<bool> Checks() const;
    /// These set several rows with one change signal for them all.
    void SetChecked(std::span<const int> rows, bool checked);
    void SetAllChecked(bool checked);
    /// Each row as `checks` says.
    void SetChecks(const std::vector<bool>& checks);
    /// Greys the rows, and nobody can check them.
    void SetReadOnly(bool readOnly);

signals:
    void ChecksChanged();

private:
    bool Set(int row, bool checked);

    const QStringList m_texts;
    std::vector<char> m_checked;
    size_t m_checkedCount = 0;
    bool m_readOnly = false;
};

/// Space or a click on a check box sets all selected rows like that one.
class CheckRowsView final : public QListView {
    Q_OBJECT

public:
    explicit CheckRowsView(QWidget* parent = nullptr);

    /// The view keeps the model.
    void SetRows(CheckRowsModel* model);
    CheckRowsModel* Rows() const { return m_rows; }

private:
    void Spread(const QModelIndex& changed);

    CheckRowsModel* m_rows = nullptr;
    bool m_spreading = false;
};

}  // namespace ql
