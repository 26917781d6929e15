#include <gmock/gmock.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBrowser>
#include <QToolButton>

#include "controls/ButtonListBox.h"
#include "controls/Help.h"
#include "controls/support/AppFixture.h"
#include "stats/LiveList.h"
#include "stats/findings/AlertDlg.h"
#include "stats/findings/AlertView.h"
#include "stats/findings/SecViolView.h"
#include "stats/findings/SecurityPage.h"

namespace ql::test {
namespace {

using testing::ElementsAre;

class Findings : public AppFixture {
protected:
    AlertId Alert(const std::string& action, EventId event = 0, const std::string& message = "text") {
        return app.Data().alerts.AddAlert(
            {event ? AlertSource::RuleEvent : AlertSource::System, event, action, message});
    }

    void SynAttack(const char* source, const char* target) { Violation(ViolationKind::SynAttack, source, target); }

    void Violation(ViolationKind kind, const char* source, const char* target) {
        SecViolRecord record;
        record.kind = kind;
        record.sourceIp = At(source).address;
        record.targetIp = At(target).address;
        record.lastTime = static_cast<uint32_t>(Clock::Now());
        app.Data().violations.OnNewViolation(record);
    }

    static QStringList Texts(const FindingsWindow& window, int column) {
        window.List().Refresh();
        return ColumnTexts(*window.List().model(), column);
    }

    static void Click(const FindingsWindow& window, int row, Qt::KeyboardModifiers modifiers = {}) {
        ClickRow(window.List(), window.List().model()->index(row, 0), modifiers);
    }

    QWidget owner;
};

TEST_F(Findings, AUserSeesAndIsToldOfPermittedAlertsOnlyAndDeletesNone) {
    Alert("before");
    app.Data().alerts.Load(app.Data().alerts.Save());
    LogOnOrdinaryUser({7});
    CAlertView view(app, &owner);
    Alert("secret", 8);
    EXPECT_THAT(Texts(view, 1), ElementsAre("before"));
    EXPECT_FALSE(view.HasNewMark());

    Alert("mine", 7);
    EXPECT_TRUE(WaitFor([&] { return view.HasNewMark(); }));
    EXPECT_TRUE(CAlertView(app, &owner).HasNewMark()) << "after a new log-on";
    Present(view);
    EXPECT_FALSE(view.HasNewMark());

    Click(view, 0);
    dialogs.ExpectRefusal();
    QTest::keyClick(&view.List(), Qt::Key_Delete);
    EXPECT_THAT(Texts(view, 1), ElementsAre("before", "mine"));
}

TEST_F(Findings, DeletedAlertsAreGoneFromTheFileAtOnceAndIdsGoOnRising) {
    for (const char* action : {"one", "two", "three"}) Alert(action);
    CAlertView view(app, &owner);
    Present(view);
    AlertList afterCrash(app.Settings());

    Click(view, 1);
    QTest::keyClick(&view.List(), Qt::Key_Delete);
    EXPECT_THAT(Texts(view, 1), ElementsAre("one", "three"));
    LoadTable(afterCrash, rig.workspace.LogFolder());
    EXPECT_EQ(afterCrash.Count(), 2U);

    ClickButton(view, "Clear list");
    LoadTable(afterCrash, rig.workspace.LogFolder());
    EXPECT_EQ(afterCrash.Count(), 0U);
    EXPECT_EQ(AlertList(app.Settings()).AddAlert({}), 4U);
}

TEST_F(Findings, PopUpsCascadeShowPlainTextAndCloseTogether) {
    Alert("", 0, "<b>one</b>\ntwo");
    Alert("second");
    auto view = std::make_unique<CAlertView>(app, &owner);
    Present(*view);
    view->List().selectAll();
    ClickButton(*view, "Show Alert(s)");

    const QList<CAlertDlg*> open = CAlertDlg::All();
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open[0]->findChild<QPlainTextEdit*>()->toPlainText(), "<b>one</b>\ntwo");
    EXPECT_EQ(open[0]->findChildren<QLabel*>().back()->text(), "Sent by: \"Unknown Alert\"");
    EXPECT_GT(open[1]->y(), open[0]->y());
    QTest::mouseClick(open[0]->findChild<QToolButton*>(), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(CAlertDlg::All().empty());

    ClickButton(*view, "Show Alert(s)");
    ASSERT_EQ(CAlertDlg::All().size(), 2);
    view.reset();
    EXPECT_TRUE(CAlertDlg::All().empty()) << "they must not outlast a log-off";
}

TEST_F(Findings, AViolationMarkedForSourceSwallowsItsActivityAndStays) {
    SynAttack("10.0.0.1", "10.0.0.8");
    SynAttack("10.0.0.2", "10.0.0.8");
    CSecViolView view(app, &owner);
    Present(view);
    Click(view, 0);
    FindAction(view, "For Source")->trigger();
    EXPECT_TRUE(FindAction(view, "For Source")->isChecked());
    Click(view, 1, Qt::ControlModifier);
    EXPECT_TRUE(FindAction(view, "Never")->isChecked());

    ClickButton(view, "Delete Unmarked Items");
    SynAttack("10.0.0.1", "10.0.0.9");
    EXPECT_THAT(Texts(view, 3), ElementsAre("Target: 10.0.0.8 possible source: 10.0.0.1"));

    ViolationList afterCrash(app.GetOptions());
    LoadTable(afterCrash, rig.workspace.LogFolder());
    EXPECT_TRUE(afterCrash.ChangesSince(0).rows.at(0).record.ignoreMode == IgnoreMode::ForSource);
}

TEST_F(Findings, TheMarkOfNewViolationsGoesWithTheRowsThatWereNews) {
    SynAttack("10.0.0.1", "10.0.0.8");
    CSecViolView view(app, &owner);
    Present(view);
    Click(view, 0);
    FindAction(view, "For Source")->trigger();
    view.hide();
    SynAttack("10.0.0.2", "10.0.0.8");
    EXPECT_TRUE(WaitFor([&] { return view.HasNewMark(); }));

    app.Data().violations.DeleteOlderThan(1);
    view.List().Refresh();
    EXPECT_TRUE(view.HasNewMark()) << "the new row is younger than a day";
    app.Data().violations.DeleteOlderThan(-1);
    EXPECT_THAT(Texts(view, 3), ElementsAre("Target: 10.0.0.8 possible source: 10.0.0.1"));
    EXPECT_FALSE(view.HasNewMark());
}

TEST_F(Findings, TheViolationsFileKeepsTheOrderOfTheWindow) {
    for (const ViolationKind kind : {ViolationKind::SynAttack, ViolationKind::PingFlooding, ViolationKind::Land}) {
        Violation(kind, "10.0.0.1", "10.0.0.8");
    }
    CSecViolView view(app, &owner);
    Present(view);
    ClickHeader(view.List(), 0);
    const QStringList shown = Texts(view, 0);
    EXPECT_THAT(shown, ElementsAre("Land (latierra) attack", "Ping Flooding", "SYN Attack"));
    Click(view, 0);
    FindAction(view, "For Source")->trigger();

    ViolationList afterCrash(app.GetOptions());
    LoadTable(afterCrash, rig.workspace.LogFolder());
    QStringList loaded;
    for (const ViolationRow& row : afterCrash.ChangesSince(0).rows)
        loaded << QText(GetViolationNameId(row.record.kind));
    EXPECT_EQ(loaded, shown);
}

TEST_F(Findings, EachListsHelpButtonOpensItsOwnPage) {
    CAlertView alerts(app, &owner);
    CSecViolView violations(app, &owner);
    for (const auto& [window, page] :
         {std::pair<FindingsWindow*, QString>(&alerts, "Alert Messages"), {&violations, "Security Violations"}}) {
        Present(*window);
        FindAction(*window, "Help")->trigger();
        ASSERT_TRUE(HelpWindow());
        EXPECT_TRUE(HelpWindow()->findChild<QTextBrowser*>()->toPlainText().startsWith(page));
        HelpWindow()->close();
    }
}

TEST_F(Findings, DetectionRulesStoreOnlyWhatTheUserChanged) {
    Options& options = app.GetOptions();
    options.stealthBlocking = true;
    CSecurityPage page(app, frame);
    Present(page);
    auto& kinds = *page.findChild<CButtonListBox*>();
    EXPECT_EQ(kinds.GetItemData(0), CButtonListBox::kOff);

    kinds.SetCurrentRow(static_cast<int>(ViolationIndex(ViolationKind::SynAttack)));
    QTest::keyClick(&kinds, Qt::Key_Space);
    QTest::mouseClick(kinds.indexWidget(kinds.currentIndex().siblingAtColumn(1)), Qt::LeftButton);
    EXPECT_THAT(frame.editedActions, ElementsAre(104));
    ClickButton(page, "OK");

    options.stealthBlocking = false;
    EXPECT_TRUE(options.IsDetectionOn(ViolationKind::MacSpoofing));
    EXPECT_FALSE(options.IsDetectionOn(ViolationKind::SynAttack));
}

}  // namespace
}  // namespace ql::test
