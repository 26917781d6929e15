#include <QLabel>
#include <QScrollBar>

#include "views/content/BlockedSessionPage.h"
#include "views/support/ViewsFixture.h"

namespace ql::test {
namespace {

class KTAViewTest : public ViewsFixture {
protected:
    QStringList TopLevel() const { return ColumnTexts(*Tree().model(), 0); }
    bool Lists(const QStringList& labels) const {
        return WaitFor([&] { return TopLevel() == labels; });
    }
    NodeId FileWithLog(const std::string& client, const std::string& text, int32_t start = 0) {
        return File(FtpSession(client, start, WriteLog(app.Data().logs, {{LogRecordType::ClientData, text}})));
    }
    void FileMany(const std::string& client, int count) {
        for (int start = 0; start < count; ++start) {
            app.Data().trees.Sessions().InsertRecord(FtpSession(client, start), TreeFlag::kEnded);
        }
    }
    void DoubleClick(const QModelIndex& index) {
        ClickRow(Tree(), index);
        QTest::mouseDClick(Tree().viewport(), Qt::LeftButton, {}, Tree().visualRect(index).center());
    }
};

TEST_F(KTAViewTest, AReplayedSessionIsOpenedAndReadByClicking) {
    Replay();
    ASSERT_TRUE(Lists({"10.0.0.5", "10.0.0.6"}));
    DoubleClick(Row({"10.0.0.6"}));
    QTest::keyClick(&Tree(), Qt::Key_End);
    EXPECT_TRUE(Shows("Server -> Client\n220 Ready\nClient -> Server\nUSER bob\n"));
    Screenshot(window, "tree");

    EXPECT_TRUE(ChooseFromContextMenu(content->Log(), "Hex"));
    EXPECT_TRUE(Shows("55 53 45 52 20 62 6F 62  0D 0A"));
    Tree().collapse(Row({"10.0.0.6"}));
    EXPECT_EQ(Selected(), "10.0.0.6");
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(Tree().model()->rowCount(Row({"10.0.0.6"})), 0);
}

TEST_F(KTAViewTest, ANewsSessionIsListedAsAWholeBesideTheArticlesItRead) {
    TcpScript reader(At("10.0.0.7", 4003), At("10.0.0.119", 119));
    reader.Handshake()
        .Server("200 News\r\n")
        .Client("GROUP local.test\r\n")
        .Server("211 1 1 1 local.test\r\n")
        .Client("ARTICLE 1\r\n")
        .Server("220 1 <a@b>\r\nSubject: One\r\n\r\nhello\r\n.\r\n")
        .Client("QUIT\r\n")
        .Server("205 Bye\r\n")
        .Close();
    TcpScript greeter(At("10.0.0.8", 4004), At("10.0.0.119", 119));
    greeter.Handshake().Server("200 News\r\n").Client("QUIT\r\n").Server("205 Bye\r\n").Close();
    Replay(reader.frames + greeter.frames);
    ASSERT_TRUE(Lists({"10.0.0.7", "10.0.0.8"}));

    const QString whole = "NNTP (News) - session activity log";
    for (const QStringList& branch : {QStringList{"10.0.0.7"}, {"10.0.0.8"}, {"10.0.0.8", whole}})
        Tree().expand(Row(branch));
    EXPECT_EQ(ColumnTexts(*Tree().model(), 0, Row({"10.0.0.7"})), (QStringList{whole, "NNTP (Incoming News)"}));
    const QModelIndex server = Row({"10.0.0.8", whole, "10.0.0.119"});
    ASSERT_TRUE(server.isValid());
    Tree().expand(server);
    ClickRow(Tree(), Tree().model()->index(0, 0, server));
    EXPECT_TRUE(Shows("Client -> Server\nQUIT\nServer -> Client\n205 Bye\n"));
}

TEST_F(KTAViewTest, NewSessionsTakeTheirPlacesWithoutMovingWhatIsInSight) {
    for (int client = 100; client < 200; ++client) File(FtpSession(Format("m%d", client)));
    clients->Select(FileWithLog("m150", "chosen", 5));
    ASSERT_TRUE(Shows("chosen"));
    const QRect place = Tree().visualRect(Tree().currentIndex());
    const QString chosen = Selected();

    File(FtpSession("Zulu"));
    File(FtpSession("alpha"));
    File(FtpSession("m150", 2));
    ASSERT_TRUE(WaitFor([&] { return TopLevel().size() == 102; }));
    EXPECT_EQ(TopLevel().front(), "alpha");
    EXPECT_EQ(TopLevel().back(), "Zulu");
    EXPECT_EQ(Tree().model()->rowCount(Row({"m150", "FTP", "files"})), 3);
    EXPECT_EQ(Tree().currentIndex().row(), 1);
    EXPECT_EQ(Tree().visualRect(Tree().currentIndex()), place);

    pages->setCurrentWidget(blocks);
    EXPECT_EQ(Shown(), "");
    pages->setCurrentWidget(clients);
    EXPECT_EQ(Selected(), chosen);
    EXPECT_TRUE(Shows("chosen"));
}

TEST_F(KTAViewTest, AsksBeforeOpeningMoreThan1500) {
    FileMany("few", 1500);
    FileMany("many", 1501);
    ASSERT_TRUE(Lists({"few", "many"}));
    for (const QString client : {"few", "many"}) {
        Tree().expand(Row({client}));
        Tree().expand(Row({client, "FTP"}));
    }
    Tree().expand(Row({"few", "FTP", "files"}));
    EXPECT_EQ(Tree().model()->rowCount(Row({"few", "FTP", "files"})), 1500);

    const QModelIndex large = Row({"many", "FTP", "files"});
    Tree().setCurrentIndex(large);
    for (const auto answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
        dialogs.ExpectBox("a branch with 1501 entries", answer);
        QTest::keyClick(&Tree(), Qt::Key_Return);
        EXPECT_EQ(Tree().isExpanded(large), answer == QMessageBox::Ok);
        EXPECT_EQ(Tree().model()->rowCount(large), answer == QMessageBox::Ok ? 1501 : 0);
    }
}

TEST_F(KTAViewTest, EverySessionOfAHugeBranchCanBeReached) {
    const NodeId first = FileWithLog("busy", "the first");
    FileMany("busy", 12'000);
    const NodeId last = FileWithLog("busy", "the last");
    clients->Select(last);
    EXPECT_TRUE(Shows("the last"));
    clients->Select(first);
    EXPECT_TRUE(Shows("the first"));

    QTest::keyClick(&Tree(), Qt::Key_End);
    EXPECT_EQ(Selected(), NumberText(7002) + " more below");
    QTest::keyClick(&Tree(), Qt::Key_Return);
    EXPECT_TRUE(Selected().contains(QString::fromStdString(SessionTimeText(4999))));
    QTest::keyClick(&Tree(), Qt::Key_End);
    EXPECT_TRUE(ChooseFromContextMenu(Tree(), "Show the Last Entries"));
    EXPECT_TRUE(Shows("the last"));
}

TEST_F(KTAViewTest, TheSelectionSurvivesAFloodThatOutrunsTheWindow) {
    clients->Select(FileWithLog("zulu", "chosen"));
    const QString chosen = Selected();
    for (int client = 0; client < 6000; ++client) File(FtpSession(Format("c%d", client)));
    FileMany("zulu", 200'001);
    Tree().TakeUpChanges();
    EXPECT_EQ(Selected(), chosen);
    EXPECT_TRUE(Shows("chosen"));

    app.ClearWorkspace(ClearScope::KeepStations);
    EXPECT_TRUE(Lists({}));
    EXPECT_EQ(Shown(), "");
}

TEST_F(KTAViewTest, DeletingTakesTheLogAndTheEmptiedBranchesAndSelectsTheNext) {
    const NodeId first = FileWithLog("alpha", "one", 1);
    FileWithLog("alpha", "two", 2);
    FileWithLog("beta", "three");
    clients->Select(first);
    Tree().setFocus();
    const auto answer = [&](QMessageBox::StandardButton button) {
        dialogs.ExpectBox("Delete event(s) and log file(s)?", button);
        Present(window);
        QTest::keyClick(&Tree(), Qt::Key_Delete);
    };
    answer(QMessageBox::No);
    EXPECT_EQ(app.Data().logs.ListLogs().size(), 3U);
    answer(QMessageBox::Yes);
    EXPECT_TRUE(Shows("two"));
    answer(QMessageBox::Yes);
    EXPECT_EQ(TopLevel(), QStringList{"beta"});
    EXPECT_EQ(Selected(), "beta");
    EXPECT_EQ(app.Data().logs.ListLogs().size(), 1U);
}

TEST_F(KTAViewTest, FindGoesRoundOnceFromTheSelection) {
    for (const char* client : {"Mail1", "other", "mail2", "mailbox"}) File(FtpSession(client));
    FileMany("other", 9000);
    ASSERT_TRUE(Lists({"Mail1", "mail2", "mailbox", "other"}));
    ClickRow(Tree(), Row({"other"}));
    ASSERT_TRUE(ChooseFromContextMenu(Tree(), "Find Event in Tree"));
    for (QStringList unfound{"Mail1", "mail2", "mailbox"}; !unfound.isEmpty(); unfound.removeOne(Selected())) {
        Find(*clients, "mail");
        ASSERT_TRUE(WaitFor([&] { return unfound.contains(Selected()); }));
    }
    Find(*clients, "mail");
    EXPECT_TRUE(WaitFor([&] { return clients->findChild<QLabel*>()->text() == "Search completed"; }));
}

TEST_F(KTAViewTest, AnOrdinaryUserSeesOnlyPermittedEventsAndCannotDelete) {
    File(FtpSession("open"));
    EventRecord secret = FtpSession("secret", 0, WriteLog(app.Data().logs, {{LogRecordType::ClientData, "hush"}}));
    secret.eventId = kEvent + 1;
    clients->Select(File(secret));
    ASSERT_TRUE(Shows("hush"));

    LogOnOrdinaryUser({kEvent});
    EXPECT_TRUE(Lists({"open"}));
    EXPECT_EQ(Shown(), "");
    ClickRow(Tree(), Row({"open"}));
    dialogs.ExpectRefusal();
    QTest::keyClick(&Tree(), Qt::Key_Delete);
    app.User().LogOff();
    EXPECT_TRUE(Lists({}));
}

TEST_F(KTAViewTest, ABlockedSessionSaysWhoWhomAndWhy) {
    EventRecord session = FtpSession("culprit");
    session.eventId = BuiltInEvent::kUserIntervention;
    session.url = app.Data().miscTexts.GetId("/<b>bold</b>");
    app.Data().trees.Blocks().InsertRecord(session, 0);
    pages->setCurrentWidget(blocks);
    ASSERT_TRUE(blocks->SelectFirstSession());

    const auto* page = content->findChild<BlockedSessionPage*>();
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(page->PlainText().contains(
        "Client\tculprit\nServer\tfiles\nPath\t/<b>bold</b>\nBlocking Rule\tUser Intervention\n"));
    Screenshot(window, "blocked");
}

}  // namespace
}  // namespace ql::test
