/*
 * Shows the lines that a PolicyListSpec produces and runs its callbacks on them by id. The spec is
 * the only link to the draft: after a change the lines are fetched again and the model's rows
 * replaced, so row numbers do not outlast a reload and ids are used to find a row again. Each
 * command is one QAction shared by its button, its keys and the context menu. Whether it is
 * available is worked out anew when the selection or the current row changes, and after each
 * reload.
 */
#include "editor/lists/PolicyList.h"

#include <QAction>
#include <QBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

#include "controls/ListView.h"
#include "controls/MessageBoxes.h"
#include "editor/widgets/Inputs.h"

namespace ql {
namespace {

// Model and selection must build keys the same way. The cast gives each id its own non-negative
// number; -1 becomes 4294967295.
ListModelBase::Key KeyFor(int32_t id) {
    return static_cast<uint32_t>(id);
}

std::vector<Column<PolicyLine>> ColumnsOf(const PolicyListSpec& spec) {
    std::vector<Column<PolicyLine>> columns;
    for (const auto& [title, width] : spec.headings) {
        // The size before push_back is this column's index, so the first heading reads cells[0]. A
        // line therefore needs at least as many cells as there are headings.
        const auto text = [cell = columns.size()](const PolicyLine& line) { return DisplayLine(line.cells[cell]); };
        columns.push_back({.title = title, .width = width, .text = text});
    }
    return columns;
}

QVariant StyleOf(const PolicyLine& line, size_t column, int role, size_t iconColumn) {
    // True only if the optional holds false. A line without a check box has no value here and is
    // not muted.
    const bool off = line.enabled == false;
    // Here line.enabled asks whether there is a value at all, not whether it is true.
    if (role == Qt::CheckStateRole && column == 0 && line.enabled) return off ? Qt::Unchecked : Qt::Checked;
    if (role == Qt::ForegroundRole && off) return ToneColor(Tone::Muted);
    if (role == Qt::ToolTipRole && !line.cells[column].empty()) return PlainToolTip(DisplayText(line.cells[column]));
    if (role == Qt::DecorationRole && column == iconColumn && !line.icon.isEmpty()) {
        return Icon(line.icon, off ? Tone::Muted : line.tone);
    }
    return {};
}

}  // namespace

class PolicyList::Model final : public ListModel<PolicyLine> {
public:
    explicit Model(PolicyList& list)
        : ListModel(
              ColumnsOf(list.m_spec), [](const PolicyLine& line) { return KeyFor(line.id); }, &list),
          m_list(list) {
        SetStyle([icons = list.m_spec.iconColumn](const PolicyLine& line, int column, int role) {
            return StyleOf(line, static_cast<size_t>(column), role, icons);
        });
    }

private:
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // The box can be clicked only in the first column, and only if the spec has an enable
        // callback and the list may be changed. This also keeps setData from being reached by a
        // click without a callback to run.
        const bool checkable = m_list.m_spec.enable && !m_list.m_readOnly && index.column() == 0;
        return ListModel::flags(index).setFlag(Qt::ItemIsUserCheckable, checkable);
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole) return false;
        m_list.m_spec.enable(At(index.row()).id, value.toInt() == Qt::Checked);
        // Fetches all lines again instead of altering this one, so the view shows what the
        // callback really did.
        SetRows(m_list.m_spec.lines());
        return true;
    }

    PolicyList& m_list;
};

// The members are initialised in the order of their declaration, which matters: the model reads
// m_spec, and the view takes the model.
PolicyList::PolicyList(PolicyListSpec spec, bool readOnly)
    : m_spec(std::move(spec)),
      m_readOnly(readOnly),
      m_model(new Model(*this)),
      m_view(new ListView(m_model, m_spec.whenEmpty)) {
    // Moving swaps places with the row shown next to it, which means something only while the rows
    // stand in their own order.
    m_view->setSortingEnabled(!m_spec.move);
    auto* bar = new QHBoxLayout;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NoteLabel(m_spec.introduction));
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);
    AddCommands(*bar);
    bar->addStretch();
    setFocusProxy(m_view);

    connect(m_view, &ListView::SelectionChanged, this, &PolicyList::UpdateCommands);
    // OnlyRow falls back on the current row, which can change while the selection does not, so
    // both signals are needed.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &PolicyList::UpdateCommands);
    connect(m_view, &ListView::doubleClicked, this, [this](const QModelIndex& at) { Edit(m_model->At(at.row()).id); });
    connect(m_view, &ListView::MenuRequested, this, [this](QPoint at) { QMenu::exec(m_view->actions(), at); });
    Reload();
}

void PolicyList::AddCommands(QBoxLayout& bar) {
    AddCommand(
        bar, "&Add...", "add", {Qt::Key_Insert}, [this] { return !m_readOnly; }, [this] { Edit(kUnsavedId); });
    AddCommand(
        bar, m_readOnly ? "&View..." : "&Edit...", "edit", {Qt::Key_Return, Qt::Key_Enter},
        [this] { return OnlyRow() >= 0; }, [this] { Edit(m_model->At(OnlyRow()).id); });
    AddCommand(
        bar, "&Delete", "delete", {QKeySequence::Delete}, [this] { return !m_readOnly && m_view->HasSelection(); },
        [this] { DeleteSelected(); });
    if (!m_spec.move) return;

    bar.addSpacing(fontMetrics().height());
    AddCommand(
        bar, "Move &Up", "up", {Qt::CTRL | Qt::Key_Up}, [this] { return !m_readOnly && OnlyRow() > 0; },
        [this] { MoveSelected(-1); });
    AddCommand(
        bar, "Move Do&wn", "down", {Qt::CTRL | Qt::Key_Down},
        [this] { return !m_readOnly && OnlyRow() >= 0 && OnlyRow() + 1 < m_model->rowCount(); },
        [this] { MoveSelected(1); });
}

// The action holds the state and the button mirrors it: a click triggers the action, and enabling
// or disabling the action does the same to the button.
void PolicyList::AddCommand(QBoxLayout& bar, const QString& text, const QString& icon, const QList<QKeySequence>& keys,
                            std::function<bool()> available, std::function<void()> run) {
    auto* action = new QAction(Icon(icon), text, this);
    action->setShortcuts(keys);
    // The keys work only while the view has the focus, so they do not compete with those of other
    // lists or with the window's own Enter.
    action->setShortcutContext(Qt::WidgetShortcut);
    m_view->addAction(action);
    connect(action, &QAction::triggered, this, std::move(run));

    QPushButton* button = SideButton(text, icon);
    button->setToolTip(keys.front().toString(QKeySequence::NativeText));
    bar.addWidget(button);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
    m_commands.push_back({action, std::move(available)});
}

void PolicyList::UpdateCommands() {
    for (const Command& command : m_commands) command.action->setEnabled(command.available());
}

// With only row 3 selected it gives 3, with rows 3 and 5 it gives -1, and with none selected but
// row 2 current it gives 2. Delete asks for a real selection instead.
int PolicyList::OnlyRow() const {
    const std::vector<int> rows = m_view->SelectedRows();
    if (rows.size() == 1) return rows.front();
    // A list that gets the focus marks a row without selecting it; Edit and Enter take that row, not the window's OK.
    const QModelIndex current = m_view->currentIndex();
    return rows.empty() && current.isValid() ? current.row() : -1;
}

void PolicyList::Reload() {
    const int scrolled = m_view->verticalScrollBar()->value();
    m_model->Clear();
    m_model->SetRows(m_spec.lines());
    // Lays the rows out at once, because the scroll bar would otherwise clamp the old position to
    // a range not yet brought up to date.
    m_view->doItemsLayout();
    m_view->verticalScrollBar()->setValue(scrolled);
    UpdateCommands();
}

// A form opened from another list may have added rows to this one.
void PolicyList::showEvent(QShowEvent*) {
    m_model->SetRows(m_spec.lines());
}

void PolicyList::Open(int32_t id) {
    if (m_view->Select(KeyFor(id))) Edit(id);
}

// An empty result leaves the list as it is. The row to select comes from the result and not from
// the argument, since kUnsavedId names no row.
void PolicyList::Edit(int32_t id) {
    const EditedId edited = m_spec.edit(this, id);
    if (!edited) return;
    Reload();
    m_view->Select(KeyFor(*edited));
    m_view->setFocus();
}

// Carries on past a refused row and reports only the first refusal. The row numbers stay good
// throughout the loop because the model is reloaded only after it.
void PolicyList::DeleteSelected() {
    const std::vector<int> rows = m_view->SelectedRows();
    std::string firstRefusal;
    for (const int row : rows) {
        const std::string refusal = m_spec.remove(m_model->At(row).id);
        if (firstRefusal.empty()) firstRefusal = refusal;
    }
    Reload();
    if (!firstRefusal.empty()) return ShowInformation(this, DisplayText(firstRefusal));
    // Selects what moved into the place of the deleted row, or the new last one: deleting row 4 of
    // five gives min(4, 3) = 3.
    if (m_model->rowCount() > 0) m_view->Select(m_model->KeyAt(std::min(rows.front(), m_model->rowCount() - 1)));
}

// The step is -1 or 1, and the commands' conditions keep the neighbour within the list. The id is
// read first because the row has another number after the reload.
void PolicyList::MoveSelected(int step) {
    const int32_t id = m_model->At(OnlyRow()).id;
    m_spec.move(id, m_model->At(OnlyRow() + step).id);
    Reload();
    m_view->Select(KeyFor(id));
}

}  // namespace ql
