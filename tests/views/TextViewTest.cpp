#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

#include "views/FindBar.h"
#include "views/content/LargeLogBar.h"
#include "views/mail/MailChild.h"
#include "views/support/ViewsFixture.h"

namespace ql::test {
namespace {

using enum LogRecordType;

class TextViewTest : public ViewsFixture {
protected:
    void Open(LogId log) { clients->Select(File(FtpSession("client", log, log))); }
    void ClickLine(size_t line) {
        QTest::mouseClick(content->Log().viewport(), Qt::LeftButton, {}, content->Log().LineRect(line).center());
    }
    QString Copied() {
        content->Do(EditCommand::Copy);
        return QGuiApplication::clipboard()->text();
    }

    SessionLogFolder& logs = app.Data().logs;
};

TEST_F(TextViewTest, WithoutAMailViewMailIsShownAsTextAfterOneWarning) {
    dialogs.ExpectBox("Mail Viewer unavailable");
    CTextView pane(app, frame, &window, [this](PaneKind kind, QWidget* parent) {
        return kind == PaneKind::Mail ? nullptr : MakeMessageView(app.Data().logs, kind, parent);
    });
    EXPECT_TRUE(dialogs.AllAnswered());
    CKTAView tree(app, TreeKind::Sessions, SessionsOrdering::kClients, pane);
    pages->addWidget(&tree);
    pages->setCurrentWidget(&tree);
    for (const SessionType type : {SessionType::Pop3, SessionType::Smtp, SessionType::Imap, SessionType::Nntp}) {
        SessionFile session(logs), message(logs);
        session.Create();
        session.AddRecord(ClientData, AsBytes("dialogue"));
        session.AddChildFile(message);
        message.AddRecord(ServerMessage, AsBytes("Subject: Hello\r\nNewsgroups: a.b\r\n\r\nthe body\r\n"));
        EventRecord record = FtpSession("client", 0, message.GetId());
        record.sessionType = type;
        if (type == SessionType::Nntp) record.newsKind = NewsKind::IncomingArticle;
        tree.Select(File(record));
        const PaneKind expected = type == SessionType::Nntp ? PaneKind::News : PaneKind::Text;
        EXPECT_TRUE(WaitFor([&] { return pane.ShownKind() == expected && !pane.IsLoading(); }))
            << static_cast<int>(type);
    }
    EXPECT_TRUE(dialogs.AllAnswered());
}

TEST_F(TextViewTest, LinksLeadBetweenSessionAndMessageButNotPastTheUsersEvents) {
    SessionFile session(logs), first(logs), second(logs);
    session.Create();
    session.AddRecord(ClientData, AsBytes("dialogue"));
    session.AddChildFile(first);
    session.AddChildFile(second);
    first.AddRecord(ClientMessage, AsBytes("first message"));
    second.AddRecord(ClientMessage, AsBytes("second message"));
    session.AddValue(TcpAddresses, SessionAddressBlock{});
    const auto mail = [&](SessionFile& file, const char* subject) {
        EventRecord record = FtpSession("client", 0, file.GetId());
        record.sessionType = SessionType::Smtp;
        record.title = app.Data().miscTexts.GetId(subject);
        return File(record);
    };
    mail(second, "Second");
    clients->Select(mail(first, "First"));

    ASSERT_TRUE(Shows("first message"));
    ClickLine(0);
    ASSERT_TRUE(Shows("dialogue"));
    Screenshot(window, "links");
    ClickLine(10);  // behind the addresses, which came last and went to the top
    EXPECT_TRUE(Shows("second message"));
    EXPECT_EQ(Selected(), "Second");

    LogOnOrdinaryUser({kEvent});
    ASSERT_TRUE(clients->SelectFirstSession());
    ASSERT_TRUE(Shows(" message"));
    dialogs.ExpectRefusal();
    ClickLine(0);
}

TEST_F(TextViewTest, ALargeLogWaitsForTheAnswerAndGoesOnGrowingMeanwhile) {
    SessionFile file(logs);
    file.Create();
    file.AddRecord(ClientData, ByteBuffer(70'000, 'x'));
    app.Data().trees.Sessions().InsertRecord(FtpSession("client", 0, file.GetId()), 0);
    ASSERT_TRUE(clients->SelectFirstSession());
    ASSERT_TRUE(WaitFor([&] { return content->findChild<LargeLogBar*>()->isVisible(); }));
    Screenshot(window, "large");
    file.AddRecord(ServerData, AsBytes("meanwhile"));

    ClickButton(*content, "Load 64 KB");
    ASSERT_TRUE(WaitFor([&] { return content->findChild<LargeLogBar*>()->isVisible(); }));
    EXPECT_EQ(std::ranges::count(Shown(), 'x'), 65536 - 169 - 8);
    EXPECT_FALSE(content->CanDo(EditCommand::Refresh));

    ClickButton(*content, "Load All");
    ASSERT_TRUE(WaitFor([&] { return content->CanDo(EditCommand::Refresh); }));
    file.AddRecord(ServerData, AsBytes("later"));
    content->Do(EditCommand::Refresh);
    EXPECT_TRUE(Shows("x\nServer -> Client\nmeanwhile\nServer -> Client\nlater\n"));
    EXPECT_TRUE(content->Log().IsAtEnd());

    content->Do(EditCommand::SelectAll);
    dialogs.ExpectBox("Only first 64K bytes");
    EXPECT_EQ(Copied().size(), 65535);
}

TEST_F(TextViewTest, ALockedLogHoldsUpNeitherTheWindowNorTheNextLog) {
    const LogId locked = WriteLog(logs, {{ClientData, "locked"}});
    const LogId next = WriteLog(logs, {{ClientData, "next"}});
    SessionFile holder(logs);
    ASSERT_EQ(holder.OpenById(locked), LogOpenResult::Opened);
    Open(locked);
    Open(next);
    EXPECT_TRUE(Shows("next"));
    Open(locked);
    content->OnClearing();
}

TEST_F(TextViewTest, FindsAndCopiesAcrossThePiecesOfALongLine) {
    const std::string longLine = std::string(LogFormatter::kLongestLine - 3, '-') + "Needle";
    Open(WriteLog(logs, {{ClientData, "é needle\r\n" + std::string(300, '\n') + longLine}}));
    ASSERT_TRUE(Shows("dle"));
    content->Do(EditCommand::Find);
    // At the end the search says so, and the next one begins at the top.
    const QLabel& state = *content->findChild<FindBar*>()->findChild<QLabel*>();
    for (const auto& [hit, line] : {std::pair("needle", 1), {"Needle", 302}, {"", 0}, {"needle", 1}}) {
        Find(*content, "NEEDLE");
        if (std::string_view(hit).empty()) {
            EXPECT_TRUE(WaitFor([&] { return state.text() == "Search completed"; }));
            continue;
        }
        EXPECT_TRUE(WaitFor([&] { return Copied() == hit; }));
        EXPECT_FALSE(content->Log().LineRect(line).isNull());
    }

    QWidget* surface = content->Log().viewport();
    QTest::mouseClick(surface, Qt::LeftButton, {}, {0, content->Log().LineRect(0).center().y()});
    QTest::mouseClick(surface, Qt::LeftButton, Qt::ShiftModifier, {500, content->Log().LineRect(1).center().y()});
    EXPECT_TRUE(Copied().endsWith("Server\né needle"));
}

TEST_F(TextViewTest, ShowsWhetherASignedLogWasTamperedWith) {
    const auto badgeIs = [&](const QString& text) {
        return WaitFor([&] { return content->findChild<QLabel*>("signature")->text() == text; });
    };
    Open(WriteLog(logs, {{ClientData, "a secret message"}}, LogFlag::kSigned | LogFlag::kEnciphered));
    EXPECT_TRUE(Shows("a secret message"));
    EXPECT_TRUE(badgeIs("Signature intact  ·  Encrypted"));
    Screenshot(window, "signed");

    const LogId forged = WriteLog(logs, {{ClientData, "pay 100"}}, LogFlag::kSigned);
    std::string bytes = ReadText(logs.GetPath(forged));
    bytes.back() = '9';
    WriteText(logs.GetPath(forged), bytes);
    Open(forged);
    EXPECT_TRUE(badgeIs("Modified after signing"));
    dialogs.ExpectBox("was modified by other application");
    EXPECT_TRUE(ChooseFromContextMenu(content->Log(), "Check Log File"));
}

}  // namespace
}  // namespace ql::test
