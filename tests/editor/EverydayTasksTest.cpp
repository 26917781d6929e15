// What an administrator comes to the editor for, done with clicks and keys and then shown to act on traffic.
#include <gmock/gmock.h>

#include "editor/support/EditorFixture.h"
#include "outbox/support/Peers.h"

namespace ql::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

Frames Mail(const std::string& subject, uint16_t port) {
    TcpScript smtp(At("10.0.0.7", port), At("10.0.0.25", 25));
    smtp.Handshake().Server("220 Ready\r\n").Client("HELO a\r\n").Server("250 Hello\r\n");
    smtp.Client("MAIL FROM:<a@example.org>\r\n").Server("250 OK\r\n");
    smtp.Client("RCPT TO:<b@example.org>\r\n").Server("250 OK\r\n").Client("DATA\r\n").Server("354 Go on\r\n");
    smtp.Client("From: a@example.org\r\nSubject: " + subject + "\r\n\r\nHello\r\n.\r\n").Server("250 Queued\r\n");
    return smtp.Client("QUIT\r\n").Server("221 Bye\r\n").Close().frames;
}

Seconds LocalNoon(int dayOfJune2026) {
    std::tm time{.tm_hour = 12, .tm_mday = dayOfJune2026, .tm_mon = 5, .tm_year = 126, .tm_isdst = -1};
    return std::mktime(&time);
}

class EverydayTasks : public EditorFixture {
protected:
    void Apply(EditResult result) {
        ASSERT_EQ(result, EditResult::Changed);
        app.GetTracing().ApplyRules();
    }

    std::vector<EventRecord> Leaves(TreeKind kind) {
        const std::shared_ptr<CTreeMDB> tree = app.Data().trees.Visible(kind);
        std::vector<EventRecord> records;
        for (const NodeId leaf : tree->ListLeaves(kRootNode, Ordering{})) records.push_back(*tree->GetLeafRecord(leaf));
        return records;
    }

    std::set<std::string> Clients(TreeKind kind) {
        std::set<std::string> names;
        for (const EventRecord& leaf : Leaves(kind)) names.insert(app.Data().clients.GetNameById(leaf.client));
        return names;
    }

    void AddSubjectRule(const QString& action, const Steps& fillAction) {
        Apply(Edit(&CRulesDll::RulesShowRules, [&](QDialog& list) {
            InForm(list, "Add", [&](QDialog& rule) {
                Choose(rule, "service", "SMTP");
                Choose(rule, "condition", "Subject contains");
                Screenshot(rule, "rule-unfinished");
                Type(rule, "params", "merger\ntakeover");
                InNewForm(rule, "action", action, fillAction);
                Screenshot(rule, "rule-subject");
            });
        }));
    }
};

TEST_F(EverydayTasks, BlockTheWebForASubnetDuringOfficeHours) {
    Apply(Edit(&CRulesDll::RulesShowRules, [&](QDialog& list) {
        InForm(list, "Add", [&](QDialog& rule) {
            Screenshot(rule, "rule-new");
            Type(rule, "client", "10.0.0.16/28");
            Choose(rule, "days", "Office hours");
            InNewForm(rule, "action", "Block the session", [](QDialog& action) { Screenshot(action, "action-block"); });
            Screenshot(rule, "rule-block");
        });
        QStringList words;
        for (int column = 1; column <= 5; ++column) words << Cells(list, column).at(0);
        EXPECT_EQ(words.join('|'),
                  "10.0.0.16/28|Any Station|Any HTTP session|Mon–Fri, 09:00–17:00|Block the session and log it");
        Screenshot(list, "list-rules");
    }));

    Clock::Set(LocalNoon(6));  // a Saturday
    Replay(WebPage("/weekend", 17));
    EXPECT_THAT(Clients(TreeKind::Blocks), IsEmpty());

    Clock::Set(LocalNoon(8));
    Replay(WebPage("/inside", 18) + WebPage("/outside", 32));
    EXPECT_THAT(Clients(TreeKind::Blocks), ElementsAre("10.0.0.18"));
    EXPECT_THAT(Clients(TreeKind::Sessions), testing::IsSupersetOf({"10.0.0.17", "10.0.0.32"}));
}

TEST_F(EverydayTasks, GetAMailWhenASubjectHoldsAKeyword) {
    LinePeer server;
    server.ListenAsMailServer();
    app.GetOptions().useSmtp = true;
    app.GetOptions().smtpServer.Set(server.HostAndPort());
    AddSubjectRule("Send an e-mail", [](QDialog& action) {
        EXPECT_FALSE(CanClickOk(action));
        Type(action, "ActionEmail.Address", "admin@example.org");
        Screenshot(action, "action-mail");
    });

    Replay(Mail("Lunch", 4001) + Mail("The MERGER is on", 4002));
    ASSERT_TRUE(WaitFor([&] { return server.Heard().find("The MERGER is on") != std::string::npos; }));
    EXPECT_THAT(server.Heard(), HasSubstr("RCPT TO:<admin@example.org>"));
    EXPECT_THAT(server.Heard(), Not(HasSubstr("Lunch")));
}

TEST_F(EverydayTasks, StopLoggingOneHost) {
    Replay(WebPage("/seen", 5));
    Apply(Edit(&CRulesDll::RulesShowFilters, [&](QDialog& list) {
        Screenshot(list, "list-empty");
        InForm(list, "Add", [&](QDialog& filter) {
            InNewForm(filter, "client", "A station seen on the network", [](QDialog& stations) {
                Screenshot(stations, "seen-stations");
                ClickLine(stations, "10.0.0.5");
            });
            Screenshot(filter, "filter");
        });
        Screenshot(list, "list-filters");
    }));

    app.ClearWorkspace(ClearScope::Everything);
    Replay(SmallCapture() + WebPage("/other", 9));
    EXPECT_THAT(Clients(TreeKind::Sessions), ElementsAre("10.0.0.6", "10.0.0.9"));
}

TEST_F(EverydayTasks, AddAUserWhoSeesOneRulesSessions) {
    Apply(Edit(&CRulesDll::RulesShowDefinitions, [&](QDialog& list) {
        OpenTab(list, "Users");
        InForm(list, "Add", [&](QDialog& user) {
            Type(user, "name", "dana");
            Type(user, "password", "secret");
            EXPECT_FALSE(CanClickOk(user));
            Type(user, "repeat", "secret");
            ClickLine(user, "Log all FTP");
            Screenshot(user, "user");
        });
        for (const char* tab : {"Users", "Services", "Rule Conditions", "Actions"}) {
            OpenTab(list, tab);
            Screenshot(list, QString("list-") + tab);
        }
    }));

    Replay();
    EXPECT_EQ(app.User().LogOn("dana", ""), LogonResult::WrongPassword);
    ASSERT_EQ(app.User().LogOn("dana", "secret"), LogonResult::Accepted);
    EXPECT_THAT(Clients(TreeKind::Sessions), ElementsAre("10.0.0.6"));
}

TEST_F(EverydayTasks, AnAlertRuleWinsOverTheCatchAllAndIsFoundFromItsSession) {
    AddSubjectRule("Show an alert", [](QDialog&) {});
    Replay(Mail("Lunch", 4001) + Mail("A takeover", 4002));
    // A system alert, such as that of an outdated virus list, may come in between, as the one-second work pleases.
    std::vector<AlertItem> alerts = app.Data().alerts.ChangesSince(0).rows;
    std::erase_if(alerts, [](const AlertItem& alert) { return alert.eventId == 0; });
    ASSERT_EQ(alerts.size(), 1U);
    EXPECT_EQ(std::ranges::count(Leaves(TreeKind::Sessions), alerts[0].eventId, &EventRecord::eventId), 1);

    dialogs.Expect([&](QDialog& rule) {
        EXPECT_TRUE(editor.IsBusy());
        EXPECT_TRUE(Snapshot(rule).contains("merger\ntakeover"));
        Type(rule, "params", "changed");
        ClickButton(rule, "OK");
        ExpectForm([](QDialog&) {}, "Cancel");
    });
    const PolicyDraft before = Stored();
    EXPECT_EQ(editor.RulesShowRuleById(alerts[0].eventId, nullptr), EditResult::Unchanged);
    EXPECT_TRUE(Stored().HasSameRows(before));
    EXPECT_FALSE(editor.IsBusy());
    for (const EventId none : {0, 5, 999}) EXPECT_EQ(editor.RulesShowRuleById(none, nullptr), EditResult::Unchanged);
}

}  // namespace
}  // namespace ql::test
