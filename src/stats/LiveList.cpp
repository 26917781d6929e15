#include "stats/LiveList.h"

#include <QHeaderView>
#include <QTimer>

#include "app/KTAApp.h"

namespace ql {
namespace {

/// Qt carries a selection through a change of order row by row, which beyond this takes too long for every second.
constexpr size_t kLargestLiveSelection = 10'000;

}  // namespace

LiveListBase::LiveListBase(CKTAApp& app, WindowKind window, std::unique_ptr<ListModelBase> model, QString guidance,
                           QWidget* parent)
    : ListView(model.get(), std::move(guidance), parent),
      m_app(app),
      m_commands(*new CommandSet(app.User(), window, this)) {
    model.release()->setParent(this);
    setFrameShape(NoFrame);

    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    connect(header(), &QHeaderView::sectionClicked, this, &LiveListBase::SortBy);

    connect(this, &ListView::SelectionChanged, &m_commands, [this] { m_commands.Update(); });
    connect(this, &ListView::MenuRequested, this, [this](QPoint position) { m_commands.Popup(position, m_menu); });

    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &LiveListBase::OnTimer);
    timer->start(1s);
}

void LiveListBase::Refresh() {
    TakeChanges();
    viewport()->update();
}

bool LiveListBase::CanDo(EditCommand command) const {
    if (command == EditCommand::Copy) return HasSelection();
    return command == EditCommand::SelectAll && selectionMode() == ExtendedSelection && model()->rowCount() > 0;
}

void LiveListBase::Do(EditCommand command) {
    if (command == EditCommand::Copy) CopySelection();
    if (command == EditCommand::SelectAll) selectAll();
}

void LiveListBase::showEvent(QShowEvent* event) {
    Refresh();
    ListView::showEvent(event);
}

void LiveListBase::OnTimer() {
    if (SelectedRows().size() > kLargestLiveSelection) {
        if (isVisible()) return;
        clearSelection();
    }
    if (isVisible() || m_followsWhileHidden) Refresh();
}

void LiveListBase::SortBy(int column) {
    const auto order = model()->headerData(column, Qt::Horizontal, Qt::InitialSortOrderRole).value<Qt::SortOrder>();
    header()->setSortIndicator(column, order);
    model()->sort(column, order);
}

}  // namespace ql
