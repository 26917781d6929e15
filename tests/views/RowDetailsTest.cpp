#include <QApplication>

#include "controls/InfoPopup.h"
#include "controls/PlainText.h"
#include "rules/RuleCodes.h"
#include "views/content/BlockedUrlList.h"
#include "views/support/ViewsFixture.h"

namespace ql::test {
namespace {

class RowDetailsTest : public ViewsFixture {
protected:
    static InfoPopup* OpenedPopup() {
        InfoPopup* popup = nullptr;
        WaitFor([&] { return (popup = qobject_cast<InfoPopup*>(QApplication::activePopupWidget())) != nullptr; }, 5s);
        return popup;
    }
    /// Closes it the way a user would, and waits until it is gone.
    static void Dismiss(InfoPopup& popup) {
        QTest::keyClick(&popup, Qt::Key_Escape);
        EXPECT_TRUE(WaitFor([] { return !QApplication::activePopupWidget(); }, 5s));
    }
};

TEST_F(RowDetailsTest, AClickOnABlockedRowShowsItsColumnsAndTheRulesDescription) {
    EventRecord session = FtpSession("desk", 1000);
    session.sessionType = SessionType::Http;
    session.url = app.Data().miscTexts.GetId("/forbidden");
    app.Data().trees.Blocks().InsertRecord(session, 0);
    pages->setCurrentWidget(blocks);
    blocks->Select(app.Data().trees.Blocks().ListChildren(kRootNode, BlocksOrdering::kBlockerClientServer).at(0));
    CBlockedUrlList& list = content->BlockedList();
    ASSERT_TRUE(WaitFor([&] { return list.isVisible() && list.RowCount() == 1; }));

    ClickRow(list, list.model()->index(0, CBlockedUrlList::kPath));
    InfoPopup* popup = OpenedPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->Text(), "Date/Time " + TimeText(1000) +
                                 "\nClient desk\nServer files\nPath /forbidden\nDescription Logs every HTTP session "
                                 "that no other rule takes, with its content\n"
                                 "Action Name Simple Log Action");
    Screenshot(*popup, "popup-blocked-row");
    Dismiss(*popup);
}

struct MatchedRuleCase {
    EventId event;
    const char* expected;  ///< after the event time
};

TEST_F(RowDetailsTest, MatchedRuleShowsWhenTheSessionLastMatchedAndTheWholeDescription) {
    const MatchedRuleCase cases[] = {
        {kEvent, "Log all HTTP Logs every HTTP session that no other rule takes, with its content"},
        {BuiltInEvent::kUserIntervention,
         "User Intervention Session was terminated and/or viewed\nby user via Active Sessions View"},
    };
    for (const MatchedRuleCase& test : cases) {
        SCOPED_TRACE(test.event);
        EventRecord session = FtpSession(Format("pc%d", test.event), 5000, static_cast<LogId>(10 + test.event));
        session.eventId = test.event;
        session.lastTime = 5060;
        clients->Select(File(session));
        ASSERT_TRUE(WaitFor([&] { return content->Log().isVisible(); }));

        ASSERT_TRUE(ChooseFromContextMenu(content->Log(), "Matched Rule"));
        InfoPopup* popup = OpenedPopup();
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->Text(), "Event time " + TimeText(5060) + "\n" + test.expected);
        EXPECT_TRUE(popup->geometry().contains(content->mapToGlobal(QPoint(12, 40))))
            << "beside the pane's corner, not wherever the mouse is";
        Screenshot(*popup, QString("popup-matched-rule-%1").arg(test.event));
        Dismiss(*popup);
    }
}

}  // namespace
}  // namespace ql::test
