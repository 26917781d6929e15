// Every command of the content pane's context menus, on a leaf of each protocol: it acts, or it is grey.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QTextEdit>
#include <map>

#include "platform/support/TempFolder.h"
#include "views/FindBar.h"
#include "views/content/HtmlView.h"
#include "views/content/LargeLogBar.h"
#include "views/content/PlaybackDlg.h"
#include "views/mail/MailView.h"
#include "views/support/ViewsFixture.h"

namespace ql::test {
namespace {

using enum LogRecordType;

std::string Bytes(const UrlRecord& url) {
    return {reinterpret_cast<const char*>(&url), sizeof url};
}

QString Plain(QString text) {
    text = text.section('\t', 0, 0).remove('&');
    if (text.endsWith("...")) text.chop(3);
    return text;
}

struct MenuItem {
    QString text;
    bool enabled;
};

/// What the context menu at the widget offers, its submenus left out.
std::vector<MenuItem> MenuOf(QWidget& view) {
    std::vector<MenuItem> items;
    bool done = false;
    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator() && !action->menu())
                    items.push_back({Plain(action->text()), action->isEnabled()});
            }
            QTest::keyClick(menu, Qt::Key_Escape);
        }
        done = true;
    });
    const auto* scrolling = qobject_cast<QAbstractScrollArea*>(&view);
    QWidget* target = scrolling ? scrolling->viewport() : &view;
    QContextMenuEvent event(QContextMenuEvent::Mouse, {5, 5}, target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &event);
    EXPECT_TRUE(WaitFor([&] { return done; }));
    return items;
}

class PaneMenuTest : public ViewsFixture {
protected:
    PaneMenuTest() : ViewsFixture(true) {
        for (int protocol = 0; protocol < 10; ++protocol) {
            app.GetOptions().SetHelper(protocol,
                                       {.path = "/usr/bin/touch", .commandLine = (marks / "$(ServerName)").string()});
        }
        // Any free port, so that nothing else here meets the playback's.
        content->SetTerminal([](QPoint, uint16_t) { return ProgramCall{.program = "sleep", .arguments = {"30"}}; }, 0);
    }

    struct Leaf {
        NodeId node;
        PaneKind kind;
    };

    Leaf Session(SessionType type, LogId log, PaneKind kind, const char* server = "files") {
        EventRecord record = FtpSession("client", 0, log);
        record.sessionType = type;
        if (type == SessionType::Nntp) record.newsKind = NewsKind::IncomingArticle;
        record.server = app.Data().servers.AddStation({.name = server});
        return {File(record), kind};
    }
    /// A message below the log of its session.
    LogId Message(LogRecordType type, const std::string& text) {
        SessionFile session(logs), message(logs);
        session.Create();
        session.AddRecord(ClientData, AsBytes("the dialogue"));
        session.AddChildFile(message);
        message.AddRecord(type, AsBytes(text));
        return message.GetId();
    }

    void Show(const Leaf& leaf) {
        Tree().setCurrentIndex({});
        content->Clear();
        clients->Select(leaf.node);
        ASSERT_TRUE(WaitFor([&] { return content->ShownKind() == leaf.kind; })) << static_cast<int>(leaf.kind);
        if (leaf.kind == PaneKind::Text) {
            ASSERT_TRUE(WaitFor([&] { return content->IsLoadComplete(); }));
        }
        content->Do(EditCommand::SelectAll);
    }
    /// Where the context menu of what the pane shows opens.
    QWidget& MenuTarget(PaneKind kind) const {
        if (kind == PaneKind::Text) return content->Log();
        if (kind == PaneKind::Html) return static_cast<CHTMLView*>(content->Child(kind))->Browser();
        for (auto* body : content->Child(kind)->findChildren<QAbstractScrollArea*>()) {
            if (body->isVisible() && (qobject_cast<LogView*>(body) || qobject_cast<QTextEdit*>(body))) {
                return *body;
            }
        }
        ADD_FAILURE() << "no body";
        return *content;
    }
    QWidget* NewWindow(const QWidgetList& before) const {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && !before.contains(widget) && !qobject_cast<QMenu*>(widget)) return widget;
        }
        return nullptr;
    }

    /// Chooses every grey-less command of the leaf's menu and sees it act; returns the commands chosen.
    QStringList ChooseAll(const Leaf& leaf) {
        Show(leaf);
        QStringList chosen;
        for (const MenuItem& item : MenuOf(MenuTarget(leaf.kind))) {
            if (!item.enabled) continue;
            chosen << item.text;
            Show(leaf);
            Choose(leaf, item.text);
        }
        return chosen;
    }

    void Choose(const Leaf& leaf, const QString& text) {
        SCOPED_TRACE(text.toStdString());
        const QWidgetList before = QApplication::topLevelWidgets();
        const auto action = [&](const QString& name) { return FindAction(*content, name); };
        const auto choose = [&] { EXPECT_TRUE(ChooseFromContextMenu(MenuTarget(leaf.kind), text, {5, 5})); };
        const auto rejectDialog = [&] {
            dialogs.Expect([](QDialog& dialog) { dialog.reject(); });
            choose();
            EXPECT_TRUE(WaitFor([&] { return dialogs.AllAnswered(); }));
        };
        const auto opensWindow = [&] {
            choose();
            QWidget* window = nullptr;
            EXPECT_TRUE(WaitFor([&] { return (window = NewWindow(before)) != nullptr; }));
            if (window) window->close();
            QTest::qWait(50);
        };
        if (text == "ASCII" || text == "Hex" || text == "EBCDIC" || text == "Wrap text") {
            const bool checked = action(text)->isChecked();
            choose();
            EXPECT_TRUE(text == "Wrap text" ? action(text)->isChecked() != checked : action(text)->isChecked());
        } else if (text == "Unformatted View") {
            choose();
            ASSERT_TRUE(WaitFor([&] { return content->ShownKind() == PaneKind::Text && content->IsLoadComplete(); }));
            // and back
            EXPECT_TRUE(ChooseFromContextMenu(content->Log(), "Formatted View", {5, 5}));
            EXPECT_TRUE(WaitFor([&] { return content->ShownKind() == leaf.kind; }));
        } else if (text == "Session Log") {
            choose();
            EXPECT_TRUE(WaitFor([&] { return content->ShownKind() == PaneKind::Text; }));
            EXPECT_TRUE(Shows("the dialogue"));
        } else if (text == "Copy") {
            QGuiApplication::clipboard()->clear();
            choose();
            EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty());
        } else if (text == "Select All") {
            choose();
            EXPECT_TRUE(content->CanDo(EditCommand::Copy));
        } else if (text == "Find") {
            choose();
            const QList<FindBar*> bars = content->findChildren<FindBar*>();
            EXPECT_TRUE(std::ranges::any_of(bars, [](FindBar* bar) { return bar->isVisible(); }));
        } else if (text == "Print" || text == "Print Preview" || text == "Define Blocker" ||
                   text == "Define URL Categories" || text == "Define URL Blocker by Categories") {
            rejectDialog();
        } else if (text == "Check Log File") {
            dialogs.ExpectBox("has no digital signature");
            choose();
            EXPECT_TRUE(WaitFor([&] { return dialogs.AllAnswered(); }));
        } else if (text == "Load from Host") {
            dialogs.ExpectBox("Error retrieving");
            choose();
            EXPECT_TRUE(WaitFor([&] { return dialogs.AllAnswered(); }));
        } else if (text == "Matched Rule" || text == "View Source" || text == "View HTML source" ||
                   text == "Playback") {
            opensWindow();
        } else if (text == "Edit Rule") {
            const size_t edited = frame.editedRules.size();
            choose();
            EXPECT_EQ(frame.editedRules.size(), edited + 1);
        } else if (text == "Disable Rule" || text == "Enable Rule") {
            const bool enabled = app.GetEngine().ruleTexts.IsEventEnabled(kEvent);
            choose();
            EXPECT_NE(app.GetEngine().ruleTexts.IsEventEnabled(kEvent), enabled);
            EXPECT_TRUE(action(text == "Disable Rule" ? "Enable Rule" : "Disable Rule"));
        } else if (text == "Connect to Site") {
            std::filesystem::remove_all(marks);
            std::filesystem::create_directories(marks);
            choose();
            EXPECT_TRUE(WaitFor([&] { return !std::filesystem::is_empty(marks); }));
        } else {
            ADD_FAILURE() << "nothing tells what this command does";
        }
    }

    SessionLogFolder& logs = app.Data().logs;
    const TempFolder temporary;
    const Path marks = temporary / "marks";
};

TEST_F(PaneMenuTest, EveryCommandOfALeafOfEachProtocolActsOrIsGrey) {
    const std::string mail =
        "Subject: Hello\r\nFrom: a@b\r\nContent-Type: text/html\r\n\r\n<p>Hello <b>you</b></p>\r\n";
    const std::string article = "Subject: News\r\nNewsgroups: test.group\r\nFrom: a@b\r\n\r\nThe article\r\n";
    const UrlRecord url{.scheme = app.Data().miscTexts.GetId("http://"),
                        .host = app.Data().miscTexts.GetId("127.0.0.1"),
                        .path = app.Data().miscTexts.GetId("/index.html"),
                        .port = 9};
    const LogId page = WriteLog(logs, {{ClientData, "GET /index.html HTTP/1.1\r\n\r\n"},
                                       {AlertUrlByHostName, Bytes(url)},
                                       {ServerMessage,
                                        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n"
                                        "<html><title>T</title><body>a page</body></html>"}});
    const auto dialogue = [&](const char* text) { return WriteLog(logs, {{ClientData, text}, {ServerData, "reply"}}); };

    const std::vector<std::pair<const char*, Leaf>> leaves{
        {"POP3", Session(SessionType::Pop3, Message(ServerMessage, mail), PaneKind::Mail)},
        {"SMTP", Session(SessionType::Smtp, Message(ClientMessage, mail), PaneKind::Mail)},
        {"IMAP", Session(SessionType::Imap, Message(ServerMessage, mail), PaneKind::Mail)},
        {"NNTP", Session(SessionType::Nntp, Message(ServerMessage, article), PaneKind::News)},
        {"HTTP", Session(SessionType::Http, page, PaneKind::Html)},
        {"FTP", Session(SessionType::Ftp, dialogue("USER anonymous\r\n"), PaneKind::Text)},
        {"Telnet", Session(SessionType::Telnet, dialogue("ls\r\n"), PaneKind::Text)},
        {"Other", Session(SessionType::Other, dialogue("anything"), PaneKind::Text)},
    };
    std::map<QString, int> chosen;
    for (const auto& [name, leaf] : leaves) {
        SCOPED_TRACE(name);
        for (const QString& text : ChooseAll(leaf)) ++chosen[text];
        Screenshot(window, QString("menu-") + name);
    }
    // Each of them had its turn somewhere.
    for (const char* text : {"ASCII",
                             "Hex",
                             "EBCDIC",
                             "Wrap text",
                             "Unformatted View",
                             "Copy",
                             "Select All",
                             "Find",
                             "Print",
                             "Print Preview",
                             "Check Log File",
                             "Matched Rule",
                             "Edit Rule",
                             "Define Blocker",
                             "Disable Rule",
                             "Connect to Site",
                             "Playback",
                             "Session Log",
                             "Load from Host",
                             "View Source"}) {
        EXPECT_GT(chosen[text], 0) << text;
    }
}

TEST_F(PaneMenuTest, ALongMessageLogThatHoldsNoMessageIsShownAsText) {
    std::string text = "\r\n";
    while (text.size() < (1 << 20)) text += "no header field, only text\r\n";
    clients->Select(Session(SessionType::Smtp, Message(ClientMessage, text), PaneKind::Text).node);
    EXPECT_EQ(content->ShownKind(), PaneKind::Mail) << "read away from the window";
    ASSERT_TRUE(WaitFor([&] { return content->ShownKind() == PaneKind::Text; }));
    // As any long log, it asks first how much to read.
    EXPECT_TRUE(WaitFor([&] { return content->findChild<LargeLogBar*>()->isVisible(); }));
}

TEST_F(PaneMenuTest, APlaybackEndsWhenTheWorkspaceIsCleared) {
    const Leaf telnet = Session(SessionType::Telnet, WriteLog(logs, {{ServerData, "login: "}}), PaneKind::Text);
    Show(telnet);
    ASSERT_TRUE(ChooseFromContextMenu(content->Log(), "Playback", {5, 5}));
    ASSERT_TRUE(WaitFor([&] { return content->findChild<CPlaybackDlg*>() != nullptr; }));
    content->OnClearing();
    EXPECT_TRUE(WaitFor([&] { return content->findChild<CPlaybackDlg*>() == nullptr; }));
}

TEST_F(PaneMenuTest, ConnectToSiteExpandsEachArgumentAndPassesNoCapturedOption) {
    const Path arguments = temporary / "arguments";
    const Path script = temporary / "helper.sh";
    WriteText(script, "printf '%s|' \"$@\" > " + arguments.string() + "\n");
    const Helper helper{.path = "/bin/sh", .commandLine = script.string() + " $(ServerName) $(FullURL)"};
    app.GetOptions().SetHelper(static_cast<int>(SessionType::Http), helper);
    app.GetOptions().SetHelper(static_cast<int>(SessionType::Ftp), helper);
    const UrlRecord url{.scheme = app.Data().miscTexts.GetId("http://"),
                        .host = app.Data().miscTexts.GetId("www.example.test"),
                        .path = app.Data().miscTexts.GetId("/a b.html"),
                        .port = 80};
    const Leaf page = Session(SessionType::Http, WriteLog(logs, {{AlertUrlByHostName, Bytes(url)}, {ServerData, "x"}}),
                              PaneKind::Text, "web server");
    const Leaf ftp = Session(SessionType::Ftp, WriteLog(logs, {{ClientData, "USER x\r\n"}}), PaneKind::Text);
    const Leaf hostile = Session(SessionType::Http, WriteLog(logs, {{ClientData, "GET / HTTP/1.0\r\n\r\n"}}),
                                 PaneKind::Text, "-oProxyCommand=touch /tmp/owned");

    const auto connect = [&](const Leaf& leaf) {
        std::filesystem::remove(arguments);
        Show(leaf);
        EXPECT_TRUE(ChooseFromContextMenu(content->Log(), "Connect to Site", {5, 5}));
    };
    connect(page);
    ASSERT_TRUE(WaitFor([&] { return !ReadText(arguments).empty(); }));
    // A value with blanks stays one argument.
    EXPECT_EQ(ReadText(arguments), "web server|http://www.example.test:80/a b.html|");

    // The next item has no URL, and acts on none of the one before.
    connect(ftp);
    ASSERT_TRUE(WaitFor([&] { return !ReadText(arguments).empty(); }));
    EXPECT_EQ(ReadText(arguments), "files||");

    dialogs.ExpectBox("Error Loading child process");
    connect(hostile);
    EXPECT_TRUE(WaitFor([&] { return dialogs.AllAnswered(); }));
    QTest::qWait(200);
    EXPECT_FALSE(std::filesystem::exists(arguments));
}

}  // namespace
}  // namespace ql::test
