#include "controls/ButtonListBox.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QToolButton>

#include "controls/Icons.h"
#include "controls/PlainText.h"
#include "core/strings/Controls.h"

namespace ql {
namespace {

constexpr int kTextColumn = 0;
constexpr int kButtonColumn = 1;
constexpr int kButtonSide = 26;

}  // namespace

CButtonListBox::CButtonListBox(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(kButtonSide);
    header()->setSectionResizeMode(kTextColumn, QHeaderView::Stretch);
    header()->resizeSection(kButtonColumn, kButtonSide);
    connect(this, &QTreeWidget::itemChanged, this, &CButtonListBox::OnItemChanged);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { emit CurrentRowChanged(indexOfTopLevelItem(item)); });
}

int CButtonListBox::AddItem(const QString& text, uint16_t id, bool off) {
    const int row = topLevelItemCount();
    auto* item = new QTreeWidgetItem(QStringList{text});
    addTopLevelItem(item);

    auto* button = new QToolButton;
    button->setIcon(Icon("action"));
    button->setToolTip(QText(Str::ActionButtonTip));
    button->setFixedSize(kButtonSide, kButtonSide);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, row] {
        SetCurrentRow(row);
        emit ActionClicked(row);
    });
    setItemWidget(item, kButtonColumn, button);

    const QSignalBlocker quiet(this);
    SetItemData(row, id | (off ? kOff : 0));
    OnItemChanged(item);
    return row;
}

void CButtonListBox::ToggleItem(int row) {
    SetItemData(row, GetItemData(row) ^ kOff);
}

uint32_t CButtonListBox::GetItemData(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item->data(kTextColumn, Qt::UserRole).toUInt() | (item->checkState(kTextColumn) == Qt::Checked ? 0 : kOff);
}

void CButtonListBox::SetItemData(int row, uint32_t data) {
    QTreeWidgetItem* item = topLevelItem(row);
    {
        const QSignalBlocker quiet(this);
        item->setData(kTextColumn, Qt::UserRole, data & (kOff - 1));
    }
    item->setCheckState(kTextColumn, data & kOff ? Qt::Unchecked : Qt::Checked);
}

void CButtonListBox::contextMenuEvent(QContextMenuEvent* event) {
    const bool byKey = event->reason() == QContextMenuEvent::Keyboard;
    const QModelIndex index = byKey ? currentIndex() : indexAt(event->pos());
    if (!index.isValid()) return;
    SetCurrentRow(index.row());
    emit MenuRequested(index.row(), byKey ? viewport()->mapToGlobal(visualRect(index).center()) : event->globalPos());
}

void CButtonListBox::OnItemChanged(QTreeWidgetItem* item) {
    const bool on = item->checkState(kTextColumn) == Qt::Checked;
    {
        const QSignalBlocker quiet(this);
        item->setData(kTextColumn, Qt::ForegroundRole, on ? QVariant() : ToneColor(Tone::Muted));
    }
    emit Toggled(indexOfTopLevelItem(item));
}

}  // namespace ql
