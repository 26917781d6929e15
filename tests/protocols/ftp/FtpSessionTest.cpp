#include "protocols/ftp/ParserFTP.h"
#include "protocols/support/LineProtocol.h"

namespace ql::test {
namespace {

TEST(FtpSession, EachLoginAttemptIsPairedAndMasked) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"USER bob\r\nPASS secret\r\n", "331 a\r\n230-Hi\r\n530 not the end\r\n230 b\r\n", "bob"},
        {"USER eve\nPASS secret\nPASS secret\nUSER bob\npass secret", "331 a\r\n530 b\r\n503 c\r\n230 d\r\n", "bob"},
        {"USER bob\r\nPASS secret\r\nACCT secret\r\n", "331 a\r\n332 b\r\n230 c\r\n", "bob"},
        {"USER bob\r\nUSER eve\r\nPASS secret\r\n", "230 a\r\n530 b\r\n230 Already in\r\n", "bob"},
        {"USER " + std::string(300, 'x') + "\r\nPASS secret\r\n", "331 a\r\n230 b\r\n", "<Unknown User>"},
    };
    for (const auto& [commands, replies, user] : cases) {
        const auto played = PlayEveryWay<CParserFTP>({Client(commands), Server("220 Hi\r\n" + replies)});
        EXPECT_FALSE(played->AnyLogHolds("secret"));
        EXPECT_EQ(played->Said(Direction::Client).size(), commands.size());
        EXPECT_EQ(played->Name(played->Alerts().at(0).userId), user) << commands;
    }
}

TEST(FtpSession, CommandsThatWaitForAReplyCountAgainstTheMemoryLimit) {
    ParserHarness harness;
    harness.context.memoryLimit = 1 << 20;
    harness.Use<CParserFTP>();
    for (int count = 0; count < 20; ++count) {
        TcpScript connection = harness.Connect();
        harness.Say(connection, {Client("NOOP\r\n" + std::string(200 << 10, 'x'))});
    }
    EXPECT_LE(harness.parser->Sessions().Count(), 5U);
}

TEST(FtpSession, Conditions) {
    const std::tuple<Condition, std::string, std::string, size_t> cases[] = {
        {Condition::File, "exe", "RETR ./a.exe", 1},
        {Condition::File, "exe", "stor v1.2 a.EXE", 1},
        {Condition::File, "doc", "RNTO " + std::string(400, 'x') + ".final.doc", 1},
        {Condition::File, "exe", "RETR a.exe/exe", 0},
        {Condition::File, "exe", "SIZE a.exe", 0},
        {Condition::ForeignPort, "", "PORT 10,0,0,1,4,1", 0},
        {Condition::ForeignPort, "", "PORT 10,0,0,9,4,1", 1},
        {Condition::ForeignPort, "", "port 10.0.1.1.4.1", 1},
        {Condition::ForeignPort, "", "PORT 1,2,3", 0},
        {Condition::SiteCommand, "", "SITE EXEC x", 1},
        {Condition::SiteCommand, "", "HELP SITE", 0},
        {Condition::Text, "plans", "CWD plans", 1},
        {Condition::Text, "fine", "NOOP", 0},
        {Condition::User, "bob", "NOOP", 1},
        {Condition::LoginFailure, "", "530 Login incorrect.", 0},
    };
    for (const auto& [condition, word, command, alerts] : cases) {
        SCOPED_TRACE(command);
        ExpectAlerts<CParserFTP>({Client("USER bob\r\n" + command + "\r\n"), Server("230 In\r\n200 Fine\r\n")},
                                 SessionTypeMask::kAll, {{condition, Word(word), alerts}});
    }
}

TEST(FtpSession, ATransferIsBlockedAsItBegins) {
    Played<CParserFTP> played({}, Cut::Whole,
                              {.condition = Condition::File, .params = {Word("exe")}, .blockWith = "No"});
    TcpScript connection = played.Connect();
    played.Say(connection, {Client("RETR a.exe\r\n"), Server("150 Opening\r\n")});
    EXPECT_EQ(played.blocks.sent.size(), 1U);
}

}  // namespace
}  // namespace ql::test
