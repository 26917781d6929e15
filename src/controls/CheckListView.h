// A list of rows that each carry a check box.
#pragma once

#include <QListWidget>

namespace ql {

/// Space or a click sets all selected rows.
class CheckListView final : public QListWidget {
    Q_OBJECT

public:
    explicit CheckListView(QWidget* parent = nullptr);

    QListWidgetItem* AddRow(const QString& text, bool checked);
    bool IsChecked(int row) const { return item(row)->checkState() == Qt::Checked; }

private:
    void Spread(QListWidgetItem* changed);

    bool m_spreading = false;
};

}  // namespace ql
