#include "views/support/ViewsFixture.h"

namespace ql::test {
namespace {

class ActiveSessionsWndTest : public ViewsFixture {
protected:
    ActiveSessionsWndTest() {
        pages->setCurrentWidget(active);
        GoLive();
        Feed(telnet.Handshake().Server("login: ").frames);
        Feed(shell.Handshake().Server("greeting").frames);
        EXPECT_TRUE(Lists(2));
    }

    bool Lists(int count) const {
        return WaitFor([&] { return active->List().model()->rowCount() == count; });
    }
    void Choose(const QString& client) {
        const QAbstractItemModel& model = *active->List().model();
        ClickRow(active->List(), model.index(static_cast<int>(ColumnTexts(model, 1).indexOf(client)), 1));
    }
    void View(const QString& client) {
        Choose(client);
        QTest::keyClick(&active->List(), Qt::Key_Return);
    }
    void Refresh() {
        ASSERT_TRUE(WaitFor([&] { return content->CanDo(EditCommand::Refresh); }));
        content->Do(EditCommand::Refresh);
    }
    size_t Occurrences(const char* text) const { return QString::fromStdString(Shown()).count(text); }

    TcpScript telnet{At("10.0.0.9", 4001), At("10.0.0.23", 23)};
    TcpScript shell{At("10.0.0.5", 4002), At("10.0.0.22", 22)};
};

TEST_F(ActiveSessionsWndTest, EachRefreshAddsTheNewTextOnceAndTheEndClearsThePane) {
    for (TcpScript* session : {&telnet, &shell}) {
        View(QString::fromStdString(session->client.address.ToString()));
        ASSERT_TRUE(Shows(session == &telnet ? "login: " : "greeting"));
        for (const char* word : {"alpha", "beta", "gamma"}) {
            Feed(session->Client(word).Server("ok").frames);
            Refresh();
            ASSERT_TRUE(Shows(word));
        }
        EXPECT_EQ(Occurrences("alpha") + Occurrences("beta") + Occurrences("gamma"), 3U) << Shown();
        Screenshot(window, "active");
    }
    Feed(shell.Close().frames);
    EXPECT_TRUE(Lists(1));
    EXPECT_EQ(Shown(), "");
}

TEST_F(ActiveSessionsWndTest, TheShownOpenSessionIsLoggedFromThePanesMenu) {
    const auto loggedTypes = [&] {
        app.Data().trees.Flush();
        std::vector<SessionType> types;
        for (const EventRecord& record : app.Data().trees.Sessions().CopyLeafRecords()) {
            types.push_back(record.sessionType);
        }
        return types;
    };
    // No rule logs the other service; the shown session is logged all the same.
    View("10.0.0.5");
    ASSERT_TRUE(Shows("greeting"));
    EXPECT_TRUE(ChooseFromContextMenu(content->Log(), "Log Event"));
    Feed(shell.Close().frames);
    ASSERT_TRUE(Lists(1));
    app.GetEngine().DrainAlerts();
    EXPECT_TRUE(WaitFor([&] { return std::ranges::count(loggedTypes(), SessionType::Other) == 1; }));
}

TEST_F(ActiveSessionsWndTest, OfTwoQuickRequestsOnlyTheSecondIsShown) {
    View("10.0.0.5");
    View("10.0.0.9");
    ASSERT_TRUE(WaitFor([&] { return !rig.notices.Of<notice::SessionDataDump>().empty(); }));
    EXPECT_TRUE(Shows("login: "));
    active->OnNotice(rig.notices.Of<notice::SessionDataDump>().front());
    EXPECT_EQ(Occurrences("login: "), 1U);
}

TEST_F(ActiveSessionsWndTest, TerminateHitsTheSelectedSessionHoweverTheListIsSorted) {
    Choose("10.0.0.5");
    active->List().sortByColumn(1, Qt::AscendingOrder);
    Choose("10.0.0.9");
    active->List().sortByColumn(1, Qt::DescendingOrder);
    ASSERT_TRUE(ChooseFromContextMenu(active->List(), "Terminate Session"));
    ASSERT_TRUE(Lists(1));
    EXPECT_EQ(ColumnTexts(*active->List().model(), 1), QStringList{"10.0.0.5"});
    EXPECT_FALSE(active->List().HasSelection());

    pages->setCurrentWidget(blocks);
    ASSERT_TRUE(WaitFor([&] { return blocks->SelectFirstSession(); }));
    EXPECT_EQ(blocks->Tree().currentIndex().parent().parent().data(), "10.0.0.9");
}

TEST_F(ActiveSessionsWndTest, ManyFailuresMakeOneMessage) {
    dialogs.ExpectBox("could not be terminated");
    for (const SessionId id : {1, 2}) active->OnNotice(notice::SessionCommandFailed{id, SessionCommand::Kill});
    EXPECT_EQ(active->findChildren<QMessageBox*>().size(), 1);
    EXPECT_TRUE(WaitFor([&] { return dialogs.AllAnswered(); }));
}

TEST_F(ActiveSessionsWndTest, AnOrdinaryUserCanNeitherWatchNorTerminate) {
    LogOnOrdinaryUser();
    dialogs.ExpectRefusal();
    View("10.0.0.9");
    dialogs.ExpectRefusal();
    ChooseFromContextMenu(active->List(), "Terminate Session");
    EXPECT_TRUE(rig.notices.Of<notice::SessionShown>().empty());
}

}  // namespace
}  // namespace ql::test
