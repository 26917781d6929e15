// A list whose rows each have an on/off check box and an action button.
#pragma once

#include <QTreeWidget>

namespace ql {

class CButtonListBox final : public QTreeWidget {
    Q_OBJECT

public:
    /// In a row's data: the row is off, and so unchecked.
    static constexpr uint32_t kOff = 0x10000;

    explicit CButtonListBox(QWidget* parent = nullptr);

    /// Returns the row.
    int AddItem(const QString& text, uint16_t id, bool off);
    void ToggleItem(int row);
    /// The id, with kOff.
    uint32_t GetItemData(int row) const;
    void SetItemData(int row, uint32_t data);

    int CurrentRow() const { return currentIndex().row(); }
    void SetCurrentRow(int row) { setCurrentItem(topLevelItem(row)); }

signals:
    void CurrentRowChanged(int row);
    void Toggled(int row);
    void ActionClicked(int row);
    void MenuRequested(int row, QPoint globalPosition);

private:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void OnItemChanged(QTreeWidgetItem* item);
};

}  // namespace ql
