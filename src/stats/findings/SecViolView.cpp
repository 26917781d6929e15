/*
 * Shows the detected violations in a floating window and lets the user mark, delete or clear them,
 * or change a station's MAC address to the one a violation reports. The list takes its rows as
 * changes from the shared violation list. Commands that alter that list run through one wrapper,
 * which saves and refreshes after the change. The order of the rows also flows back to the shared
 * list whenever the layout changes.
 */
#include "stats/findings/SecViolView.h"

#include <QActionGroup>
#include <QMenu>

#include "app/KTAApp.h"
#include "core/strings/Statistics.h"
#include "dialogs/StationDialogs.h"
#include "stats/LiveList.h"
#include "store/lists/ViolationComment.h"

namespace ql {
namespace {

/// In the order of the modes.
constexpr std::array kIgnoreModeTexts{"&Never", "For &Source", "For &Destination", "&Both"};

// Takes a plain function pointer, so the lambdas given to it must not capture anything. The same
// function serves the text and the number, which keeps the two in agreement.
Column<ViolationRow> TimeColumn(const StringEntry& title, uint32_t (*timeOf)(const ViolationRow&)) {
    return {.title = QText(title),
            .width = 18,
            .text = [timeOf](const ViolationRow& row) { return FindingTimeText(timeOf(row)); },
            .number = timeOf,
            .alignLeft = true};
}

// The comment column keeps a reference to the workspace data, to look up clients and servers, so
// the data must outlive the list.
std::vector<Column<ViolationRow>> Columns(const WorkspaceData& data) {
    return {{.title = QText(Str::ViolationTypeColumn),
             .width = 26,
             .text = [](const ViolationRow& row) { return QText(GetViolationNameId(row.record.kind)); }},
            TimeColumn(Str::ViolationFirstColumn, [](const ViolationRow& row) { return row.record.firstTime; }),
            TimeColumn(Str::ViolationLastColumn, [](const ViolationRow& row) { return row.record.lastTime; }),
            {.title = QText(Str::ViolationCommentColumn), .width = 40, .text = [&data](const ViolationRow& row) {
                 return DisplayLine(ViolationComment(row.record, data.clients, data.servers));
             }}};
}

// A row counts as marked in any mode but Never; it then gets a muted check mark and muted text. An
// empty QVariant leaves a role to its default, as for the icon role in every column but the first.
QVariant StyleOf(const ViolationRow& row, int column, int role) {
    const bool marked = row.record.ignoreMode != IgnoreMode::Never;
    if (role == Qt::DecorationRole && column == 0) {
        return marked ? Icon("check", Tone::Muted) : Icon("violation", Tone::Danger);
    }
    return role == Qt::ForegroundRole && marked ? ToneColor(Tone::Muted) : QVariant();
}

class ViolationRows final : public LiveList<ViolationRow> {
public:
    explicit ViolationRows(CKTAApp& app)
        : LiveList(app, WindowKind::ViolationList, Columns(app.Data()), &ViolationRow::id,
                   "No violations. Scans, floods and spoofed addresses appear here when they are detected.", nullptr),
          m_violations(app.Data().violations) {
        Model().SetStyle(StyleOf);
        // The file keeps the order that the user sees. Arrivals that stay at the end, in the order in which they came,
        // and rows that go leave the rest of the order as it is, so only a change of layout needs telling.
        m_violations.SetDisplayOrder({});
        // Connected only after the order has been reset, so each later change of layout replaces
        // the empty order with that of the rows.
        connect(&Model(), &QAbstractItemModel::layoutChanged, this, &ViolationRows::TellDisplayOrder);
    }

    // The commands that change the list are wrapped in Saving. ChangeMac is not, as it does not
    // itself alter the violation list.
    QList<QAction*> AddCommands() {
        const QList<QAction*> actions{AddIgnoreMenu(),
                                      Commands().Add({.text = "&Delete Item(s)",
                                                      .right = Command::DeleteViolations,
                                                      .icon = "delete",
                                                      .shortcut = QKeySequence::Delete,
                                                      .run = Saving([this] { m_violations.Delete(SelectedKeys()); }),
                                                      .enabled = [this] { return HasSelection(); }}),
                                      nullptr,
                                      Commands().Add({.text = "Delete &Unmarked Items",
                                                      .right = Command::DeleteUnmarked,
                                                      .icon = "filter",
                                                      .run = Saving([this] { m_violations.DeleteUnmarked(); })}),
                                      Commands().Add({.text = "&Clear List",
                                                      .right = Command::ClearList,
                                                      .icon = "clear",
                                                      .run = Saving([this] { m_violations.Clear(); })}),
                                      nullptr,
                                      Commands().Add({.text = "Change &MAC Address...",
                                                      .right = Command::ChangeViolationMac,
                                                      .run = [this] { ChangeMac(); },
                                                      .enabled = [this] { return MacViolation().has_value(); }})};
        SetMenu(actions);
        return actions;
    }

private:
    void TakeChanges() override { Model().Apply(m_violations.ChangesSince(Model().Seen())); }

    void TellDisplayOrder() {
        // Position in the vector is position on screen: rows with the keys 4, 9 and 7 from top to
        // bottom give {4, 9, 7}.
        std::vector<ViolationRowId> order(Model().rowCount());
        for (int row = 0; row < Model().rowCount(); ++row) order[row] = Model().KeyAt(row);
        m_violations.SetDisplayOrder(std::move(order));
    }

    /// The change, made to outlive a crash.
    std::function<void()> Saving(std::function<void()> change) {
        // The change is captured by copy, because the command runs long after this function has
        // returned. The save comes before the refresh, so that it does not wait for the view to be
        // updated.
        return [this, change] {
            change();
            m_app.GetSaver().SaveList(m_violations);
            Refresh();
        };
    }

    QAction* AddIgnoreMenu() {
        auto* menu = new QMenu("&Ignore this activity", this);
        menu->setIcon(Icon("check"));
        auto* choices = new QActionGroup(menu);
        for (size_t i = 0; i < kIgnoreModeTexts.size(); ++i) {
            // The position of a text is the value of its mode, so the texts must stay in the order
            // of the enumeration: index 0 is "Never" and index 3 is "Both". The mode is copied
            // into both lambdas, as the loop variable is gone when they run.
            const auto mode = static_cast<IgnoreMode>(i);
            choices->addAction(
                Commands().Add({.text = kIgnoreModeTexts[i],
                                .right = Command::IgnorePair,
                                .run = Saving([this, mode] { m_violations.SetIgnoreMode(SelectedKeys(), mode); }),
                                .enabled = [this] { return HasSelection(); },
                                .checked = [this, mode] { return ShownMode() == mode; }}));
        }
        menu->addActions(choices->actions());
        // The menu belongs to the list, and its action stands for it in the tool bar and in the
        // context menu.
        return menu->menuAction();
    }

    /// The record of the one selected row when it is a new MAC address for a station.
    std::optional<SecViolRecord> MacViolation() const {
        const auto keys = SelectedKeys();
        // Exactly one row must be selected, since the command needs one station and one new
        // address; none or several disable it.
        if (keys.size() != 1) return std::nullopt;
        const int row = SelectedRow();
        if (row < 0) return std::nullopt;
        const SecViolRecord& record = Model().At(row).record;
        // Returns a copy, so the caller can go on using the record even if its row leaves the
        // model.
        return record.kind == ViolationKind::MacSpoofing ? std::optional(record) : std::nullopt;
    }

    void ChangeMac() {
        // The violation is looked up again rather than taken from the enabled state, which may be
        // out of date by the time the command runs.
        const std::optional<SecViolRecord> record = MacViolation();
        if (!record) return;
        const std::optional<StationInfo> station = m_app.Data().clients.GetStation(record->sourceStation);
        // Without a known station there is no current address to change, so the command ends
        // without opening the dialog. The record supplies only the new address; the IP and the
        // present MAC come from the station table.
        if (!station || station->name == kUnknownStationName) return;
        RunChangeMacAddress(m_app, station->ip, station->mac, record->mac, this);
    }

    /// That of the row, when just one is selected.
    IgnoreMode ShownMode() const {
        // A selection is a set of ranges, and one row may be spread over several of them, so their
        // count says nothing. The row counts as single when each range starts and ends on it: a
        // range from 4 to 4 passes, one from 4 to 6 does not. With nothing or several rows
        // selected, "Never" is the mode that appears checked.
        const QItemSelection selection = selectionModel()->selection();
        if (selection.isEmpty()) return IgnoreMode::Never;
        const int row = selection.front().top();
        const bool single = std::ranges::all_of(
            selection, [row](const QItemSelectionRange& range) { return range.top() == row && range.bottom() == row; });
        // An invalid range has -1 as its top, hence the test of the row before it is used.
        return single && row >= 0 ? Model().At(row).record.ignoreMode : IgnoreMode::Never;
    }

    ViolationList& m_violations;
};

}  // namespace

CSecViolView::CSecViolView(CKTAApp& app, QWidget* owner)
    : FindingsWindow(QText(Str::ViolationsTitle), {960, 340}, app.Data().violations.NewestSeen(),
                     help::SecurityViolations, owner) {
    // The list is made and filled with commands first, since SetUp builds the tool bar from the
    // actions and then brings in the rows.
    auto* list = new ViolationRows(app);
    SetUp(list, list->AddCommands());
}

}  // namespace ql
