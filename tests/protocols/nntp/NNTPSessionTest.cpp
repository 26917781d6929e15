#include "protocols/nntp/ParserNNTP.h"
#include "protocols/support/LineProtocol.h"

namespace ql::test {
namespace {

const Dialogue kDialogue{
    Server("200 Hi\r\n"),
    Client(
        "AUTHINFO SASL PLAIN\r\nc2VjcmV0\r\nPOST\r\n\r\nGROUP alt.tea\r\nGROUP none\r\nBODY 1\r\nARTICLE\r\nPOST\r\n"),
    Server("383 =\r\n281 In\r\n440 No\r\n211 1 1 1 alt.tea\r\n411 No\r\n222 1\r\n220 decoy\r\n.\r\n"
           "220 1 <a>\r\nFrom: ann\r\nSubject: read\r\n\r\n..x\r\n.\r\n340 Go\r\n"),
    Client("From: bob\r\nNewsgroups: alt.milk\r\nSubject: sent\r\n\r\nhello\r\n.\r\nQUIT\r\n"),
    Server("240 Posted\r\n205 Bye\r\n"),
};

TEST(NNTPSession, AnOverlongGroupNameIsCut) {
    const auto played = PlayEveryWay<CParserNNTP>({Client("GROUP " + std::string(600, 'g') + "\r\nARTICLE\r\n"),
                                                   Server("211 1 1 1 g\r\n220 1 <a>\r\n\r\ntext\r\n.\r\n")});
    EXPECT_EQ(played->Text(played->Alerts().at(0).newsgroupId), std::string(497, 'g'));
}

TEST(NNTPSession, ArticlesReadAndPostedBecomeChildren) {
    const auto played = PlayEveryWay<CParserNNTP>(kDialogue);
    EXPECT_FALSE(played->AnyLogHolds("c2VjcmV0"));
    ASSERT_EQ(played->Messages().size(), 2U);
    EXPECT_EQ(played->Messages()[0], "220 1 <a>\r\nFrom: ann\r\nSubject: read\r\n\r\n.x\r\n.\r\n");

    const ActionPacket read = played->Alerts().at(0);
    EXPECT_EQ(read.record.newsKind, NewsKind::IncomingArticle);
    EXPECT_EQ(played->Text(read.newsgroupId), "alt.tea");
    EXPECT_EQ(played->Text(read.titleId), "read");
    const ActionPacket posted = played->Alerts().at(1);
    EXPECT_EQ(posted.record.newsKind, NewsKind::Posting);
    EXPECT_EQ(played->Name(posted.userId), "bob");
}

TEST(NNTPSession, Conditions) {
    ExpectAlerts<CParserNNTP>(kDialogue, SessionTypeMask::kArticleRead,
                              {{Condition::Recipient, Word("tea"), 1},
                               {Condition::Recipient, Word("milk"), 0},
                               {Condition::From, Word("ann"), 1}});
    ExpectAlerts<CParserNNTP>(kDialogue, SessionTypeMask::kMessage,
                              {{Condition::Recipient, Word("tea"), 0},
                               {Condition::Recipient, Word("milk"), 1},
                               {Condition::Body, Word("hello"), 1}});
    // The two articles inherit the event.
    ExpectAlerts<CParserNNTP>(kDialogue, SessionTypeMask::kProtocolSession,
                              {{Condition::Group, Word("alt\\.t.*"), 3}, {Condition::Group, Word("alt\\.m.*"), 0}});
}

}  // namespace
}  // namespace ql::test
