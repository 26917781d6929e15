/*
 * Lists the raised alerts in a floating window and opens the selected ones as pop-ups. The list
 * takes its rows as changes from the application's shared alert list, and a filter drops those the
 * user is not permitted to see. Commands that delete go the other way: they alter the shared list,
 * save it and then refresh, so the rows follow by the same route as new alerts.
 */
#include "stats/findings/AlertView.h"

#include "app/KTAApp.h"
#include "controls/MessageBoxes.h"
#include "core/strings/Statistics.h"
#include "stats/LiveList.h"
#include "stats/findings/AlertDlg.h"

namespace ql {
namespace {

/// More than this many pop-ups at once are probably a slip.
constexpr size_t kPopUpsWithoutAsking = 20;

// The time's text starts with the weekday and so cannot give the order in time; the raw seconds go
// along as the column's number.
std::vector<Column<AlertItem>> Columns() {
    return {{.title = QText(Str::AlertRuleColumn),
             .width = 32,
             .text = [](const AlertItem& alert) { return DisplayLine(alert.ruleName); }},
            {.title = QText(Str::AlertActionColumn),
             .width = 26,
             .text = [](const AlertItem& alert) { return DisplayLine(alert.actionName); }},
            {.title = QText(Str::AlertTimeColumn),
             .width = 18,
             .text = [](const AlertItem& alert) { return FindingTimeText(alert.time); },
             .number = &AlertItem::time,
             .alignLeft = true}};
}

class AlertRows final : public LiveList<AlertItem> {
public:
    AlertRows(CKTAApp& app, QWidget* popUpOwner)
        : LiveList(app, WindowKind::AlertList, Columns(), &AlertItem::id,
                   "No alerts. Rules with an alert message and the detection of suspicious activity raise them.",
                   nullptr),
          m_alerts(app.Data().alerts),
          m_popUpOwner(popUpOwner) {
        SetIcons([](const AlertItem&) { return Icon("alert", Tone::Warning); });
        // The test is obtained once, for the user at the time of construction, and is kept inside
        // the filter. Another user needs a new list.
        Model().SetFilter([permitted = app.User().PermittedEvents(true)](const AlertItem& alert) {
            return permitted(alert.eventId);
        });
    }

    QList<QAction*> AddCommands() {
        const auto hasSelection = [this] { return HasSelection(); };
        QAction* show = Commands().Add(
            {.text = "&Show Alert(s)", .icon = "alert", .run = [this] { ShowSelected(); }, .enabled = hasSelection});
        QAction* remove = Commands().Add({.text = "&Delete Alert(s)",
                                          .right = Command::DeleteAlerts,
                                          .icon = "delete",
                                          .shortcut = QKeySequence::Delete,
                                          .run = [this] { DeleteSelected(); },
                                          .enabled = hasSelection});
        QAction* clear = Commands().Add(
            {.text = "&Clear list", .right = Command::ClearList, .icon = "clear", .run = [this] { ClearList(); }});
        connect(this, &ListView::activated, show, &QAction::trigger);
        // Menu and tool bar share the same action objects, so their enabled state cannot differ. A
        // null entry separates the groups.
        SetMenu({show, remove, nullptr, clear});
        return {show, remove, nullptr, clear};
    }

private:
    // Asks only for what has changed since the state that the model has already taken in.
    void TakeChanges() override { Model().Apply(m_alerts.ChangesSince(Model().Seen())); }

    void ShowSelected() {
        const auto keys = SelectedKeys();
        const QString question = QString("Open %1 alert windows?").arg(NumberText(keys.size()));
        // 20 selected alerts open without a question, 21 ask first, and a refusal opens none.
        if (keys.size() > kPopUpsWithoutAsking && !Confirm(this, question)) return;
        for (const auto key : keys) {
            // A key whose row has left the model is skipped. The pop-up copies the texts, so it
            // does not depend on the row afterwards.
            if (const AlertItem* alert = Model().Find(key))
                CAlertDlg::Open(alert->message, alert->actionName, m_popUpOwner);
        }
    }

    void DeleteSelected() {
        const auto keys = SelectedKeys();
        m_alerts.Delete(std::vector<AlertId>(keys.begin(), keys.end()));
        Keep();
    }

    void ClearList() {
        m_alerts.Clear();
        Keep();
    }

    /// Saves at once, so that no crash brings deleted alerts back.
    void Keep() {
        m_app.GetSaver().SaveList(m_alerts);
        Refresh();
    }

    AlertList& m_alerts;
    QWidget* const m_popUpOwner;
};

}  // namespace

CAlertView::CAlertView(CKTAApp& app, QWidget* owner)
    : FindingsWindow(QText(Str::AlertsTitle), {680, 340}, app.Data().alerts.NewestSeen(), help::AlertList, owner) {
    auto* list = new AlertRows(app, owner);
    SetUp(list, list->AddCommands());
}

CAlertView::~CAlertView() {
    // The pop-ups belong to the owner, not to this window, and would otherwise stay open after it.
    CAlertDlg::CloseAll();
}

}  // namespace ql
