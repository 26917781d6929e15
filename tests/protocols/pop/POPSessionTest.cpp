#include "protocols/pop/ParserPOP.h"
#include "protocols/support/LineProtocol.h"

namespace ql::test {
namespace {

using Strings = std::vector<std::string>;

TEST(POPSession, EveryKindOfLoginGivesTheUserAndHidesTheSecret) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"USER bob\r\npass a b\n", "+OK\r\n", "USER bob\r\npass ***\n"},
        {"APOP bob c4c9\r\n", "", "APOP bob ****\r\n"},
        {"AUTH PLAIN AGJvYgBwdw==\r\n", "", "AUTH PLAIN ************\r\n"},
        {"AUTH\r\nAUTH PLAIN\r\nAGJvYgBwdw==\r\n", "+OK\r\n.\r\n+ \r\n", "AUTH\r\nAUTH PLAIN\r\n************\r\n"},
        {"AUTH LOGIN\r\nYm9i\r\ncHc=\r\n", "+ VXNlcg==\r\n+ UGFzcw==\r\n", "AUTH LOGIN\r\n****\r\n****\r\n"},
    };
    for (const auto& [commands, replies, stored] : cases) {
        const Dialogue accepted{Server("+OK Hi\r\n"), Client(commands + "QUIT\r\n"), Server(replies + "+OK\r\n")};
        const auto played = PlayEveryWay<CParserPOP>(accepted);
        EXPECT_EQ(played->Said(Direction::Client), stored + "QUIT\r\n");
        EXPECT_EQ(played->Name(played->Alerts().at(0).userId), "bob");
        ExpectAlerts<CParserPOP>(accepted, SessionTypeMask::kAll,
                                 {{Condition::User, Word("BOB"), 1}, {Condition::LoginFailure, {}, 0}});
        ExpectAlerts<CParserPOP>({accepted[0], accepted[1], Server(replies + "-ERR\r\n")}, SessionTypeMask::kAll,
                                 {{Condition::User, Word("bob"), 0}, {Condition::LoginFailure, {}, 1}});
    }
}

TEST(POPSession, OnlyARetrievedMessageBecomesAChild) {
    const Dialogue dialogue{
        Client("RETR 1\r\nLIST\r\nRETR 9\r\nTOP 1 0\r\nUIDL 1\r\nRETR 2\r\n"),
        Server("+OK\r\nFrom: Ann <a@b>\r\n\r\n..\r\n.\r\n+OK\r\n+OK 5\r\n.\r\n-ERR\r\n+OK\r\nA: b\r\n.\r\n+OK 1 x\r\n"
               "+OK\r\n.\r\n"),
    };
    const auto played = PlayEveryWay<CParserPOP>(dialogue);
    EXPECT_EQ(played->Messages(), (Strings{"+OK\r\nFrom: Ann <a@b>\r\n\r\n.\r\n.\r\n", "+OK\r\n.\r\n"}));
    EXPECT_EQ(played->Logs().at(2).Sent(Direction::Client), "RETR 2\r\n");
    const ActionPacket first = played->Alerts().at(0);
    EXPECT_EQ(played->Name(first.record.user), "Ann <a@b>");
    EXPECT_EQ(played->Name(first.userId), "<Unknown Recipient>");
    ExpectAlerts<CParserPOP>(dialogue, SessionTypeMask::kAll,
                             {{Condition::From, Word("ann"), 1}, {Condition::LoginFailure, {}, 0}});
}

}  // namespace
}  // namespace ql::test
