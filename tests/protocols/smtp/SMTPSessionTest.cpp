#include "protocols/smtp/ParserSMTP.h"
#include "protocols/support/LineProtocol.h"

namespace ql::test {
namespace {

using Smtp = Played<CParserSMTP>;
using Strings = std::vector<std::string>;

Dialogue Mail(const std::string& data, const std::string& sender = "<ann@a.example> SIZE=9") {
    return {Server("220 Hi\r\n"),
            Client("EHLO me\r\nMAIL FROM:" + sender + "\r\nRCPT TO:<hidden@b.example>\r\nDATA\r\n"),
            Server("250-a\r\n250 PIPELINING\r\n250 Ok\r\n252 Perhaps\r\n354 Go\r\n"), Client(data + "QUIT\r\n"),
            Server("250 Queued\r\n221 Bye\r\n")};
}

TEST(SMTPSession, ATransactionBecomesAChildWithItsOwnAlert) {
    const auto played = PlayEveryWay<CParserSMTP>(Mail("To: Bob <bob@b>\r\nSubject: \r\n\r\n..x\r\n...\r\n.\r\n"));
    EXPECT_EQ(played->Messages(), Strings{"To: Bob <bob@b>\r\nSubject: \r\n\r\n.x\r\n..\r\n.\r\n"});
    EXPECT_EQ(played->Said(Direction::Client), "EHLO me\r\nQUIT\r\n");
    EXPECT_EQ(played->Logs().at(1).Sent(Direction::Server), "250 Ok\r\n252 Perhaps\r\n354 Go\r\n");

    const ActionPacket mail = played->Alerts().at(0);
    EXPECT_EQ(played->Name(mail.senderId), "<ann@a.example>");
    EXPECT_EQ(played->Name(mail.record.recipient), "Bob <bob@b>");
    EXPECT_EQ(played->Text(mail.titleId), "<No Subject>");
    EXPECT_EQ(mail.contentKind, ContentKind::MailMessage);
    EXPECT_EQ(mail.record.serviceOrActivity, 0);
    EXPECT_EQ(played->Alerts().at(1).record.serviceOrActivity, 1);
}

TEST(SMTPSession, MessageConditions) {
    const std::string data =
        "From: Ann <ANN@a.example>\r\nTo: bob@b\r\nCc: eve@c\r\nSubject: the\r\n =?utf-8?q?secret_plan?=\r\n\r\n"
        "Subject: decoy\r\n..dotted\r\n.\r\n";
    const auto size = static_cast<uint32_t>(data.size());
    const ByteBuffer dataCommand = ToBuffer(AsBytes("data"));
    ExpectAlerts<CParserSMTP>(Mail(data), SessionTypeMask::kMessage,
                              {
                                  {Condition::From, Word("ann"), 1},
                                  {Condition::From, Word("bob"), 0},
                                  {Condition::Recipient, Word("eve"), 1},
                                  {Condition::Subject, Word("the secret plan"), 1},
                                  {Condition::Subject, Word("decoy"), 0},
                                  {Condition::Body, Word("decoy"), 1},
                                  {Condition::Body, Word("bob"), 0},
                                  {Condition::AnyString, Word("d.t+ed"), 1},
                                  {Condition::ServerText, Word("rcpt   to"), 2},  // and the connection
                                  {Condition::ServerText, Word("decoy"), 0},
                                  {Condition::MessageSize, {.number1 = size}, 0},
                                  {Condition::MessageSize, {.number1 = size - 1}, 1},
                                  {Condition::RequestReply, {.text = "252", .data = dataCommand}, 1},
                                  {Condition::RequestReply, {.text = "252", .data = dataCommand, .number1 = 1}, 0},
                                  {Condition::LongRequest, {.text = "RCPT", .number1 = 1, .number2 = 27}, 1},
                                  {Condition::LongRequest, {.text = "RCPT", .number1 = 1, .number2 = 28}, 0},
                                  {Condition::Encrypted, {}, 0},
                                  {Condition::ForgedSender, {}, 0},
                              });
    const std::tuple<Condition, const char*, size_t> cases[] = {
        {Condition::ForgedSender, "From: ann@a.example\r\n", 0},
        {Condition::ForgedSender, "From: \"ann@a.example\" <boss@a.example>\r\n", 1},
        {Condition::ForgedSender, "To: x\r\n\r\nFrom: ann@a.example\r\n", 1},
        {Condition::Encrypted, "Content-Type:\r\n application/pkcs7-mime\r\n\r\n", 1},
        {Condition::Encrypted, "\r\n-----BEGIN PGP MESSAGE-----\r\nx\r\n-----END PGP MESSAGE-----\r\n", 1},
    };
    for (const auto& [condition, text, alerts] : cases) {
        EXPECT_EQ(Smtp(Mail(std::string(text) + ".\r\n"), Cut::Whole, {condition}).Alerts().size(), alerts) << text;
    }
}

TEST(SMTPSession, AMatchInTheDialogueIsInheritedByLaterMessages) {
    ExpectAlerts<CParserSMTP>(Mail("\r\n.\r\n"), SessionTypeMask::kProtocolSession,
                              {{Condition::Text, Word("ehlo"), 2}, {Condition::Text, Word("quit"), 1}});
}

TEST(SMTPSession, OnlyTheSenderThatTheServerHoldsCounts) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"MAIL FROM:<a>\r\nMAIL FROM:<b>\r\n", "550 No\r\n250 Ok\r\n", "<b>"},
        {"MAIL FROM:<a>\r\nMAIL FROM:<b>\r\n", "250 Ok\r\n503 Nested\r\n", "<a>"},
        {"MAIL FROM:<a>\r\nRSET\r\nmail from: b c\r\n", "250 Ok\r\n250 Ok\r\n250 Ok\r\n", "b c"},
        {"MAIL FROM:<a>\r\nRSET\r\n", "250 Ok\r\n250 Ok\r\n", "<Unknown Sender>"},
        {"MAIL FROM:<a>\r\nDATA\r\nUNANSWERED\r\n", "220 Late greeting\r\n250 Ok\r\n554 No\r\n", "<a>"},
    };
    for (const auto& [commands, replies, sender] : cases) {
        const Smtp played({Client(std::string(commands) + "DATA\r\n"), Server(std::string(replies) + "354 Go\r\n"),
                           Client("\r\n.\r\n")});
        EXPECT_EQ(played.Name(played.Alerts().at(0).senderId), sender) << commands;
    }
}

TEST(SMTPSession, AMessageIsCutAtTheLimitAndMeasuredOnTheWire) {
    const std::string text = "Subject: big\r\n\r\n" + std::string(5000, 'x');
    for (const Cut cut : kAllCuts) {
        Smtp played({}, cut, {Condition::MessageSize, {{.number1 = 5000}}});
        played.home.options.maxSmtpFragment = 100;
        played.Play(Mail(text + "\r\n.\r\n"), cut);
        EXPECT_EQ(played.Messages(), Strings{text.substr(0, 100) + "\r\n.\r\n"});
        EXPECT_TRUE(played.Alerts().at(0).truncated);
    }
}

TEST(SMTPSession, WhereAMessageEnds) {
    // A dot among bare line feeds is the end only if the server says so.
    EXPECT_EQ(PlayEveryWay<CParserSMTP>(Mail("a\n.\r\nb\r\n.\nc\r\n.\r\n"))->Messages(),
              Strings{"a\n.\r\nb\r\n.\nc\r\n.\r\n"});
    Dialogue dialogue = Mail("");
    dialogue[3] = Client("a\n.\n");
    EXPECT_EQ(PlayEveryWay<CParserSMTP>(dialogue)->Messages(), Strings{"a\n.\n"});

    dialogue.pop_back();
    const auto brokenOff = PlayEveryWay<CParserSMTP>(dialogue);
    EXPECT_EQ(brokenOff->Messages(), Strings{});
    EXPECT_EQ(brokenOff->Said(Direction::Client), dialogue[1].bytes + dialogue[3].bytes);
}

TEST(SMTPSession, ChunksAreNoCommandsAndMakeNoChild) {
    const std::string commands = "MAIL FROM:<a>\r\nBDAT 12 LAST\r\nAUTH a b\r\nxyAUTH PLAIN ";
    const auto played = PlayEveryWay<CParserSMTP>({Client(commands + "AGEAYg==\r\n"), Server("250 a\r\n250 b\r\n")});
    EXPECT_EQ(played->Said(Direction::Client), commands + "********\r\n");
}

}  // namespace
}  // namespace ql::test
