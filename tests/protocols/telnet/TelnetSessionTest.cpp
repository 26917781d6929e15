#include <gmock/gmock.h>

#include "protocols/support/Recording.h"
#include "protocols/telnet/ParserTELNET.h"

namespace ql::test {
namespace {

using namespace std::string_literals;
using testing::EndsWith;

class TelnetSessionTest : public testing::Test, public ParserHarness {
protected:
    struct Outcome {
        std::string typed;
        std::string printed;
        std::string user;

        bool operator==(const Outcome&) const = default;
    };

    TelnetSessionTest() { Use<CParserTELNET>(); }

    /// Both must be the same however the dialogue is cut.
    Outcome Logged(const Dialogue& dialogue) {
        if (Logs().empty()) AddEvent();
        return UnderEveryCut([&](Cut cut) {
            Play(dialogue, cut);
            const LoggedSession log = Logs().back();
            return Outcome{log.Sent(Direction::Client), log.Sent(Direction::Server),
                           userNames.GetText(Alerts().back().userId)};
        });
    }
    bool Matches(const Dialogue& dialogue) {
        return UnderEveryCut([&](Cut cut) {
            const size_t before = Alerts().size();
            Play(dialogue, cut);
            return Alerts().size() > before;
        });
    }

private:
    template <class Function>
    static std::invoke_result_t<Function, Cut> UnderEveryCut(Function play) {
        const auto whole = play(Cut::Whole);
        EXPECT_EQ(play(Cut::ByteByByte), whole);
        EXPECT_EQ(play(Cut::AtRandom), whole);
        return whole;
    }
};

TEST_F(TelnetSessionTest, ARecordedLoginKeepsTheSecondNameEachCommandOnceAndNoPassword) {
    const auto [typed, printed, user] = Logged(LoadRecording("telnet-login"));
    EXPECT_EQ(user, "alice");
    EXPECT_EQ(typed, "mallory\r********\ralice\r*********\rsu\r********\rexpr 4000 + 242\rexit\rexit\r");
    EXPECT_THAT(printed, EndsWith("$ \nPassword: \r\n# \n4242\r\n# \n$ \n"));
}

TEST_F(TelnetSessionTest, CommandsAreStrippedForEachSideByItself) {
    const Outcome logged = Logged({Server("a\xFF\xFA\x18\xF0 \xFF\xFF\xF0"),
                                   Client("1\xFF\xFF\xFF\xFB\xFF"
                                          "2\xFF"),
                                   Server("hidden\xFF\xF0z"),
                                   Client("\xF1"
                                          "3")});
    EXPECT_EQ(logged, (Outcome{"1\xFF"
                               "23",
                               "az", "<Unknown User>"}));
}

TEST_F(TelnetSessionTest, OnlyWhatRepeatsTheTypingIsTakenForEcho) {
    EXPECT_EQ(Logged({Client("ls\r\n"), Server("LS\r\nlib")}).printed, "lib");
    EXPECT_EQ(Logged({Client("ls\r\n"), Server("lib")}).printed, "lib");
    EXPECT_EQ(Logged({Client("ls\n"), Server("ls\r\nlib")}).printed, "\r\nlib");
    EXPECT_EQ(Logged({Client("ab"), Server("a"), Client("c\r\0"s), Server("bc\r\n")}).printed, "\n");
    EXPECT_EQ(Logged({Client("ls"), Server("l")}).printed, "l");
}

TEST_F(TelnetSessionTest, WhatIsTypedAtAnyPasswordPromptIsMaskedToTheLineEnd) {
    const std::pair<Dialogue, std::string> cases[] = {
        {{Server("[sudo] password for user: "), Client("abc\r\nls")}, "***\r\nls"},
        {{Server("PASSWORD:"), Client("a"), Server("*\r\nLink down\r\n"), Client("bc\r\0"s)}, "***\r\0"s},
        {{Server("login: "), Client("bob\r"), Server("Password:"), Client("\nabc\r\n")}, "bob\r\n***\r\n"},
        {{Server("Old password:"), Client("abc\r"), Server("abc\r\nNew password:\r\n"), Client("abc\r")}, "***\r***\r"},
        {{Server("Your password: expired\r\nTerminal: "), Client("vt100\r")}, "vt100\r"},
    };
    for (const auto& [dialogue, typed] : cases) EXPECT_EQ(Logged(dialogue).typed, typed);
    EXPECT_FALSE(AnyLogHolds("abc"));
}

TEST_F(TelnetSessionTest, TheUserIsWhatWasTypedAtTheLoginThatLasted) {
    const std::pair<Dialogue, std::string> cases[] = {
        {{Server("USERNAME:"), Client("\r\n"), Server("USERNAME:"), Client("bix\x7F\bob\r\n")}, "bob"},
        {{Server("Last login:"), Client("ls\r"), Server("login: Monday\r\n$ "), Client("ls\r")}, "<Unknown User>"},
        {{Server("login: "), Client("bob")}, "<Unknown User>"},
        {{Server("user:"), Client("bob\r"), Server("$ "), Client("ftp\r"), Server("user:"), Client("eve\r")}, "bob"},
    };
    for (const auto& [dialogue, user] : cases) EXPECT_EQ(Logged(dialogue).user, user);
}

TEST_F(TelnetSessionTest, AFailureWordCountsWithin200BytesOfAnyPasswordPrompt) {
    AddEvent({.condition = Condition::LoginFailure});
    const auto answered = [](size_t distance, const std::string& words) {
        return Dialogue{Server("Password:"), Client("x\r"), Server(std::string(distance - 9, '.') + words)};
    };
    EXPECT_TRUE(Matches(answered(200, "INCORRECT" + std::string(300, '.') + "Invalid")));
    EXPECT_FALSE(Matches(answered(201, "Incorrect")));
    EXPECT_FALSE(Matches({Client("x\r"), Server("Bad command\r\nPassword:")}));
    EXPECT_TRUE(Matches(LoadRecording("telnet-login")));
    EXPECT_EQ(userNames.GetText(Alerts().back().userId), "mallory");
}

TEST_F(TelnetSessionTest, AUserIsMatchedByTheStartOfTheName) {
    AddEvent({.condition = Condition::User, .params = {CRuleParam::OfText("ad"), {.text = "Bob", .number1 = 1}}});
    EXPECT_TRUE(Matches({Server("login:"), Client("Admin\r")}));
    EXPECT_TRUE(Matches({Server("login:"), Client("Bobby\r")}));
    EXPECT_FALSE(Matches({Server("login:"), Client("bobby\r")}));
}

TEST_F(TelnetSessionTest, AForbiddenCommandIsBlockedAtItsLastKey) {
    AddEvent({.condition = Condition::ServerText, .params = {CRuleParam::OfText("expr 242")}, .blockWith = "No"});
    Play(LoadRecording("telnet-login"));
    EXPECT_EQ(blocks.sent.size(), 1U);
    EXPECT_THAT(Logs().at(0).Sent(Direction::Client), EndsWith("expr 4000 + 242"));
}

TEST_F(TelnetSessionTest, ADurationOutsideItsBoundsMatchesAtTheEnd) {
    AddEvent({.condition = Condition::Duration, .params = {{.number1 = 0x000100, .number2 = 0x001400}}});
    for (const auto& [duration, alerts] : {std::pair{30s, 1U}, {600s, 1U}, {1300s, 2U}}) {
        TcpScript connection = Connect();
        Say(connection, {Server("$ ")});
        Wait(duration);
        Close(connection);
        EXPECT_EQ(Alerts().size(), alerts);
    }
}

}  // namespace
}  // namespace ql::test
