#include "protocols/imap/ParserIMAP.h"
#include "protocols/support/LineProtocol.h"

namespace ql::test {
namespace {

using Strings = std::vector<std::string>;

TEST(IMAPSession, EveryKindOfLoginGivesTheUserAndHidesTheSecret) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"a LOGIN bob pw\r\n", "", "a LOGIN bob **\r\n"},
        {"a login \"b\\ob\" \"p w\"\r\n", "", "a login \"b\\ob\" *****\r\n"},
        {"a LOGIN bob {2}\r\npw\r\n", "+ Go\r\n", "a LOGIN bob {2}\r\n**\r\n"},
        {"a LOGIN {3}\r\nbob pw\r\n", "+ Go\r\n", "a LOGIN {3}\r\nbob **\r\n"},
        {"a LOGIN {3+}\r\nbob {3+}\r\np\nw\r\n", "", "a LOGIN {3+}\r\nbob {3+}\r\n***\r\n"},
        {"a AUTHENTICATE PLAIN AGJvYgBwdw==\r\n", "", "a AUTHENTICATE PLAIN ************\r\n"},
        {"a AUTHENTICATE LOGIN\r\nYm9i\r\ncHc=\r\n", "+ a\r\n+ b\r\n", "a AUTHENTICATE LOGIN\r\n****\r\n****\r\n"},
        {"LOGIN bob pw\r\nz LOGIN eve {9}\r\na LOGIN bob pw\r\n", "LOGIN BAD\r\nz NO\r\n",
         "LOGIN bob **\r\nz LOGIN eve {9}\r\na LOGIN bob **\r\n"},
    };
    for (const auto& [commands, replies, stored] : cases) {
        const auto played = PlayEveryWay<CParserIMAP>({Server("* OK Hi\r\n"), Client(commands + "b NOOP\r\n"),
                                                       Server(replies + "a OK [CAPABILITY x] In\r\nb OK\r\n")});
        EXPECT_EQ(played->Said(Direction::Client), stored + "b NOOP\r\n");
        EXPECT_EQ(played->Name(played->Alerts().at(0).userId), "bob") << commands;
    }
}

TEST(IMAPSession, OnlyWholeMessagesBecomeChildren) {
    const std::string decoy = "* 9 FETCH (BODY[] {1}\r\nx)\r\n";
    const std::string size = std::to_string(decoy.size());
    const std::string longList = "(" + std::string(2 * LineCutter::kMaxLine, 'x') + ")";
    const auto played = PlayEveryWay<CParserIMAP>({
        Client("a IDLE\r\n"),
        Server("+ idling\r\n* OK no such {5}\r\n"),
        Client("DONE\r\nb UID FETCH 1:* (FULL)\r\nc NOOP\r\n"),
        Server("a OK\r\n* 1 FETCH (BODY[HEADER] {" + size + "}\r\n" + decoy + " BODY[] {7}\r\n..\r\none UID 4)\r\n" +
               "c OK\r\n* 2 FETCH (FLAGS ())\r\n* 3 FETCH (ENVELOPE " + longList + " RFC822 {3}\r\ntwo)\r\n" +
               "* 4 FETCH (RFC822.HEADER {1}\r\nh BODY[]<0> {5}\r\nthree)\r\nb OK\r\n* 5 FETCH (BODY[] {99}\r\nhalf"),
    });
    EXPECT_EQ(played->Messages(), (Strings{"..\r\none", "two", "three"}));
    EXPECT_TRUE(played->Said(Direction::Server).ends_with("{99}\r\nhalf"));
    EXPECT_TRUE(played->Said(Direction::Client).starts_with("a IDLE\r\nDONE\r\n"));
    EXPECT_EQ(played->Alerts().at(0).contentKind, ContentKind::ImapMail);
    EXPECT_EQ(played->Alerts().at(0).record.user, 0);
}

TEST(IMAPSession, Conditions) {
    const ByteBuffer select = ToBuffer(AsBytes("SELECT"));
    const Dialogue dialogue{Client("a LOGIN bob pw\r\nb SELECT nothing\r\n"), Server("a OK\r\n* OK x\r\nb NO x\r\n")};
    ExpectAlerts<CParserIMAP>(dialogue, SessionTypeMask::kAll,
                              {
                                  {Condition::User, Word("bob"), 1},
                                  {Condition::LoginFailure, {}, 1},
                                  {Condition::RequestReply, {.text = "NO", .data = select, .number1 = 1}, 1},
                                  {Condition::RequestReply, {.text = "NO", .data = select}, 0},
                                  {Condition::LongRequest, {.text = "select", .number1 = 1, .number2 = 17}, 1},
                                  {Condition::LongRequest, {.text = "select", .number1 = 1, .number2 = 18}, 0},
                              });
    ExpectAlerts<CParserIMAP>({dialogue[0], Server("a OK\r\n* NO x\r\nb OK\r\n")}, SessionTypeMask::kAll,
                              {{Condition::LoginFailure, {}, 0}});
}

TEST(IMAPSession, TheRulesSeeAllOfAVeryLongMessage) {
    const std::string text =
        "Subject: big\r\n\r\n" + std::string(2 * FragmentList::kMaxMessageLength - 19, 'x') + "needle";
    Played<CParserIMAP> played({Server("* 1 FETCH (BODY[] {" + std::to_string(text.size()) + "}\r\n" + text + ")\r\n")},
                               Cut::Whole, {Condition::Body, {Word("needle")}});
    EXPECT_EQ(played.Text(played.Alerts().at(0).titleId), "big");
    EXPECT_TRUE(played.Messages() == Strings{text});
}

}  // namespace
}  // namespace ql::test
