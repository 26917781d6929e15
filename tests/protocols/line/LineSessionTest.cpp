#include "protocols/imap/ParserIMAP.h"
#include "protocols/pop/ParserPOP.h"
#include "protocols/smtp/ParserSMTP.h"
#include "protocols/support/LineProtocol.h"

namespace ql::test {
namespace {

using Strings = std::vector<std::string>;

TEST(LineSession, OverlongLinesAreStoredWholeAndSecretsInThemStayMasked) {
    const std::string filler(3 * LineCutter::kMaxLine, 'x');
    const auto played = PlayEveryWay<CParserPOP>({
        Server("+OK\r\n"),
        Client("NOOP " + filler + "\r\nPASS " + filler + "\r\nRETR 1\r\n"),
        Server("-ERR " + filler + "\r\n-ERR\r\n+OK\r\nA: b\r\n.\r\n"),
    });
    EXPECT_EQ(played->Said(Direction::Client),
              "NOOP " + filler + "\r\nPASS " + std::string(filler.size(), '*') + "\r\n");
    EXPECT_EQ(played->Messages(), Strings{"+OK\r\nA: b\r\n.\r\n"});
}

TEST(LineSession, WhatIsNeverAnsweredIsLoggedMaskedAndDoesNotPileUp) {
    std::string flood;
    while (flood.size() < 2 * LineSession::kMaxBacklog) flood += "NOOP\r\n";
    Played<CParserSMTP> played({}, Cut::Whole, {Condition::Text, {Word("needle")}});
    TcpScript connection = played.Connect();
    played.Say(connection, {Client("NOOP\r\nHELP needle\r\n" + flood), Server("250 Ok\r\n")});
    EXPECT_EQ(played.Alerts().size(), 1U);
    played.Say(connection, {Client("AUTH LOGIN\r\nYm9i\r\nc2VjcmV0")});
    played.Close(connection);
    EXPECT_EQ(played.Said(Direction::Client), "NOOP\r\nHELP needle\r\n" + flood + "AUTH LOGIN\r\n****\r\n********");
}

TEST(LineSession, NothingIsParsedAfterAnAcceptedStartOfTls) {
    const std::string noise = "354 x\r\n334 y\r\n";
    const auto dialogue = [&](const char* answer) {
        return Dialogue{Server("220 Hi\r\n"), Client("STARTTLS\r\n"),         Server(answer), Client("DATA\r\n"),
                        Server("354 x\r\n"),  Client("..a\r\n.\r\n\x16\x03"), Server(noise)};
    };
    const auto accepted = PlayEveryWay<CParserSMTP>(dialogue("220 Go\r\n"));
    EXPECT_EQ(accepted->Said(Direction::Client), "STARTTLS\r\nDATA\r\n..a\r\n.\r\n\x16\x03");
    EXPECT_EQ(accepted->Messages(), Strings{});
    EXPECT_EQ(PlayEveryWay<CParserSMTP>(dialogue("454 No\r\n"))->Messages(), Strings{".a\r\n.\r\n"});
}

TEST(LineSession, ABlockThatIsAnnouncedInTheMiddleOfALineBeginsWithIt) {
    const auto played = PlayEveryWay<CParserSMTP>({Client("Subj"), Server("354 Go\r\n"), Client("ect: a\r\n.\r\n")});
    EXPECT_EQ(played->Messages(), Strings{"Subject: a\r\n.\r\n"});
}

/// Plays the turns, of which the capture misses those that begin with '!'.
template <class Parser>
Strings MessagesDespiteLoss(const Dialogue& dialogue) {
    Played<Parser> played;
    TcpScript connection = played.Connect();
    for (const auto& [direction, bytes] : dialogue) {
        const bool lost = bytes.starts_with('!');
        played.Feed(connection);
        direction == Direction::Client ? connection.Client(bytes.substr(lost)) : connection.Server(bytes.substr(lost));
        if (lost) connection.frames.erase(connection.frames.begin());
    }
    played.Close(connection);
    EXPECT_FALSE(played.AnyLogHolds("secret"));
    return played.Messages();
}

TEST(LineSession, FindsItsWayAgainAfterTheCaptureMissedSomething) {
    EXPECT_EQ(
        MessagesDespiteLoss<CParserPOP>({Server("+OK\r\n"), Client("PA"), Client("!SS "), Client("secret\r\n"),
                                         Server("+OK\r\n"), Client("STAT\r\n"), Server("!+OK 1 9\r\n"),
                                         Client("RETR 1\r\n"), Server("+OK\r\nA"), Server("!b\r\n"), Server(".\r\n")}),
        Strings{"+OK\r\nA   .\r\n"});
    EXPECT_EQ(MessagesDespiteLoss<CParserIMAP>({Client("a FETCH 1:2 RFC822\r\n"), Server("* 1 FETCH (RFC822 {4}\r\na"),
                                                Server("!bc"), Server("d)\r\n* 2 FETCH (RFC822 {1}\r\ne)\r\n")}),
              (Strings{"a  d", "e"}));
}

}  // namespace
}  // namespace ql::test
