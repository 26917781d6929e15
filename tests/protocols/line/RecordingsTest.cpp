// Dialogues between real clients and servers; fixtures/record_mail.py makes them.
#include "mail/MailMessage.h"
#include "protocols/ftp/ParserFTP.h"
#include "protocols/imap/ParserIMAP.h"
#include "protocols/nntp/ParserNNTP.h"
#include "protocols/pop/ParserPOP.h"
#include "protocols/smtp/ParserSMTP.h"
#include "protocols/support/LineProtocol.h"
#include "protocols/support/Recording.h"

namespace ql::test {
namespace {

constexpr std::string_view kDotted = ".first\r\n..second\r\n.\r\nlast\r\n";

/// The user and subject of each alert, and whether a message ends in the dotted lines just as they were written.
template <class Parser>
std::string SummaryOf(Played<Parser>& played) {
    std::string summary;
    for (const ActionPacket& alert : played.Alerts()) {
        if (alert.userId > 0) summary += played.Name(alert.userId);
        if (alert.titleId > 0) summary += ':' + played.Text(alert.titleId).substr(0, 9);
        summary += '|';
    }
    for (const std::string& stored : played.Messages()) {
        const MailMessage message = ParseMailMessage(stored);
        if ((message.body.parts.empty() ? message.body : message.body.parts.back()).content == kDotted) summary += '.';
    }
    return summary;
}

/// The same however the recording is cut.
template <class Parser>
std::string Summary(std::string_view recording) {
    SCOPED_TRACE(recording);
    const Dialogue dialogue = LoadRecording(recording);
    const auto played = PlayEveryWay<Parser>(dialogue);
    for (const char* secret : {"kumquat", "a3VtcXVh", "AGFsaWNlAGt1"}) EXPECT_FALSE(played->AnyLogHolds(secret));

    const std::string summary = SummaryOf(*played);
    for (const Cut cut : {Cut::ByteByByte, Cut::AtRandom}) {
        Played<Parser> again(dialogue, cut);
        EXPECT_EQ(SummaryOf(again), summary);
    }
    return summary;
}

TEST(LineRecordings, GiveTheSameLogsHoweverTheyAreCut) {
    EXPECT_EQ(Summary<CParserSMTP>("smtp-pipelined"), "<ann@a.example>:A subject|<ann@a.example>:Dots||.");
    EXPECT_EQ(Summary<CParserSMTP>("smtp-swaks"), "<ann@a.example>:Swaks||");
    EXPECT_EQ(Summary<CParserPOP>("pop-poplib"), "alice:A subject|alice:Dots|alice|.");
    EXPECT_EQ(Summary<CParserPOP>("pop-curl"), "alice:Dots|alice|.");
    EXPECT_EQ(Summary<CParserIMAP>("imap-imaplib"), "alice:A subject|alice:Dots|alice|.");
    EXPECT_EQ(Summary<CParserIMAP>("imap-curl"), "alice:Dots|alice|.");
    EXPECT_EQ(Summary<CParserFTP>("ftp-curl"), "anonymous|");
    EXPECT_EQ(Summary<CParserNNTP>("nntp-post"), "ann@a.example:One|ann@a.example:Two||..");
    EXPECT_EQ(Summary<CParserNNTP>("nntp-read"), ":One|:Two||..");
}

}  // namespace
}  // namespace ql::test
