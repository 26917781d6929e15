#include "views/content/LogView.h"
#include "views/mail/MailView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QSignalSpy>
#include <QTextDocument>

#include "mail/AttachmentDecoder.h"
#include "platform/support/TempFolder.h"
#include "views/mail/MailBrowser.h"
#include "views/support/ViewsFixture.h"

namespace ql::test {
namespace {

using enum LogRecordType;
using namespace std::literals;

std::string Base64Of(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += 3) {
        uint32_t group = 0;
        const size_t count = std::min<size_t>(3, bytes.size() - at);
        for (size_t index = 0; index < 3; ++index) {
            group = group << 8 | (index < count ? static_cast<uint8_t>(bytes[at + index]) : 0);
        }
        for (size_t index = 0; index < 4; ++index) {
            text += index <= count ? kDigits[(group >> (18 - 6 * index)) & 63] : '=';
        }
        if (text.size() % 78 == 76) text += "\r\n";
    }
    return text;
}

const std::string kPdf = "%PDF-1.4\n\x00\x01\r\n\xFF\xFE binary\n%%EOF\n"s;
const std::string kPng = std::string(
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\x9c"
    "c\xf8\xcf\xc0\xf0\x1f\0\x05\0\x01\xff\xa5\xf6\x45\x40\0\0\0\0IEND\xae\x42\x60\x82",
    67);

std::string Message() {
    return "From: =?UTF-8?B?Wm/DqyBNw7xsbGVy?= <zoe@a.example>\r\nTo: b@b.example, c@c.example\r\n"
           "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n--outer\r\n"
           "Content-Type: multipart/related; boundary=\"rel\"\r\n\r\n--rel\r\n"
           "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
           "<html><body><p>Gr=C3=BC=C3=9Fe aus K=C3=B6ln</p><img src=3D\"cid:logo@x\"><img src=3D\"cid:logo@x.y\">"
           "<img src=3D\"file:///dev/zero\"></body></html>\r\n--rel\r\n"
           "Content-Type: image/png; name=logo.png\r\nContent-ID: <logo@x>\r\nContent-Transfer-Encoding: "
           "base64\r\n\r\n" +
           Base64Of(kPng) +
           "\r\n--rel\r\n"
           "Content-Type: image/png; name=first.png\r\nContent-ID: <logo@x.y.z>\r\nContent-Transfer-Encoding: "
           "base64\r\n\r\n" +
           Base64Of(kPng) +
           "\r\n--rel--\r\n--outer\r\n"
           "Content-Type: application/pdf; name=\"report.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           Base64Of(kPdf) +
           "\r\n--outer\r\nContent-Type: message/rfc822\r\n\r\n"
           "Subject: Inner\r\nFrom: x@y\r\n\r\ninner text\r\n.\r\n--outer\r\n"
           "Content-Type: application/octet-stream; name=\"../../.bashrc\"\r\n\r\nrm -rf ~\r\n--outer--\r\n.\r\n";
}

class MailViewTest : public ViewsFixture {
protected:
    CMailView view{app.Data().logs, false};
};

TEST_F(MailViewTest, ShowsAMessageAsAReaderSeesItAndWritesNothingWhileShowing) {
    const LogId log = WriteLog(app.Data().logs, {{ClientMessage, Message()}});
    // A temporary folder of the test's own, since tests beside it write into the shared one.
    const TempFolder temporary;
    const char* const shared = std::getenv("TMPDIR");
    const std::string sharedFolder = shared ? shared : "";
    setenv("TMPDIR", temporary.Get().c_str(), 1);
    ASSERT_TRUE(view.ShowFromSessionFile(log, CodePage::Western, MailFraming::Protocol));
    view.resize(700, 500);
    view.show();
    Screenshot(view, "mail");
    EXPECT_TRUE(std::filesystem::is_empty(temporary.Get()));
    shared ? setenv("TMPDIR", sharedFolder.c_str(), 1) : unsetenv("TMPDIR");

    EXPECT_EQ(view.HeaderRows(),
              (QStringList{"Date: Mon, 1 Jan 2024 10:00:00 +0000", "Subject: Grüße", "From: Zoë Müller <zoe@a.example>",
                           "To: b@b.example", "To: c@c.example"}));
    ASSERT_TRUE(view.IsShowingHtml());
    EXPECT_TRUE(view.BodyText().contains("Grüße aus Köln"));
    // The drawn image is not listed; an id that only begins like a drawn one is no match.
    EXPECT_EQ(view.AttachmentNames(), (QStringList{"report.pdf", "Inner", "../../.bashrc", "first.png"}));

    const QString saved = QString::fromStdString((rig.folder / "saved.pdf").string());
    ASSERT_TRUE(view.SaveAttachment(0, saved));
    EXPECT_EQ(ReadText(saved.toStdString()), kPdf);

    view.OpenAttachment(1);
    ASSERT_TRUE(view.NestedMessageShown());
    EXPECT_TRUE(view.HeaderRows().contains("Subject: Inner"));
    EXPECT_EQ(view.BodyText().remove(QChar(u'\r')), "inner text\n.");  // an attached message keeps its dot line
    view.ShowOriginalMessage();
    EXPECT_FALSE(view.NestedMessageShown());
    EXPECT_TRUE(view.HeaderRows().contains("Subject: Grüße"));
}

TEST_F(MailViewTest, TheSizeOfAnHtmlBodyHoldsForTheNextMessage) {
    const LogId log = WriteLog(app.Data().logs, {{ClientMessage, Message()}});
    ASSERT_TRUE(view.ShowFromSessionFile(log, CodePage::Western, MailFraming::Protocol));
    ASSERT_TRUE(view.IsShowingHtml());
    view.SetZoom(4);
    ASSERT_TRUE(view.ShowFromSessionFile(log, CodePage::Western, MailFraming::Protocol));
    EXPECT_EQ(view.Zoom(), 4);
    const QFont body = view.findChild<MailBrowser*>()->document()->defaultFont();
    EXPECT_DOUBLE_EQ(body.pointSizeF(), view.font().pointSizeF() * 1.5);
}

TEST_F(MailViewTest, HiddenContentIsMaskedAndNeitherOpensNorSaves) {
    const LogId log =
        WriteLog(app.Data().logs,
                 {{ServerMessage, "Subject: s\r\n\r\nsecret wörds\r\n"}, {AlertTruncated, std::string("\1\0\0\0", 4)}},
                 LogFlag::kHiddenContent);
    ASSERT_TRUE(view.ShowFromSessionFile(log, CodePage::Western, MailFraming::Protocol));
    EXPECT_FALSE(view.IsShowingHtml());
    EXPECT_TRUE(view.BodyText().endsWith("****** *****"));
    EXPECT_TRUE(view.BodyText().startsWith("This log file is truncated"));
    const LogText& lines = view.findChild<LogView*>()->GetText();
    ASSERT_GE(lines.LineCount(), 3U);
    EXPECT_EQ(lines.Line(0).style, LineStyle::Notice);
    EXPECT_EQ(lines.Line(lines.LineCount() - 1).style, LineStyle::Plain) << "the notice alone is red";
}

TEST_F(MailViewTest, FindsInABodyAsTextAndAsAPageAndCopiesWhatItFinds) {
    const struct {
        const char* what;
        std::string message;
    } cases[] = {
        {"text", "Subject: s\r\n\r\nfirst line\r\na needle here\r\n"},
        {"page", "Subject: s\r\nContent-Type: text/html\r\n\r\n<html><p>first</p><p>a needle here</p></html>\r\n"},
    };
    view.show();
    for (const auto& test : cases) {
        const LogId log = WriteLog(app.Data().logs, {{ClientMessage, test.message}});
        ASSERT_TRUE(view.ShowFromSessionFile(log, CodePage::Western, MailFraming::Protocol)) << test.what;
        view.Find();
        Find(view, "NEEDLE");
        EXPECT_TRUE(WaitFor([&] { return view.HasSelection(); })) << test.what;
        view.CopySelection();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "needle") << test.what;
    }
}

TEST_F(MailViewTest, HostileMessagesNeitherHangNorCrash) {
    std::string manyParts = "Subject: many\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
    for (int part = 0; part < 1'000'000; ++part) manyParts += "--b\r\n";
    std::string deep = "Subject: deep\r\n";
    for (int level = 0; level < 10'000; ++level) deep += "Content-Type: message/rfc822\r\n\r\n";
    std::string nested = "Subject: tables\r\nContent-Type: text/html\r\n\r\n";
    for (int level = 0; level < 100'000; ++level) nested += "<table><tr><td>";
    const std::string words = "Subject: =?x-nonsense?B?////?= =?UTF-8?Q?=FF=FE?=\r\nFrom: =?utf-8?b?\r\n\r\nbody\r\n";
    for (const std::string& hostile : {manyParts, deep, nested, words}) {
        const LogId log = WriteLog(app.Data().logs, {{ClientMessage, hostile}});
        const auto start = Clock::Monotonic();
        EXPECT_TRUE(view.ShowFromSessionFile(log, CodePage::Western, MailFraming::Protocol));
        EXPECT_TRUE(WaitFor([&] { return !view.IsBuilding(); }));
        EXPECT_LT(Clock::Monotonic() - start, 5s) << hostile.substr(0, 30);
        EXPECT_FALSE(view.IsShowingHtml() && hostile == nested);
    }
}

TEST_F(MailViewTest, ALongMessageIsReadAwayFromTheWindowAndOnlyTheLastOneShows) {
    std::string body;
    while (body.size() < (1 << 20)) body += "A line of a long body.\r\n";
    const LogId first = WriteLog(app.Data().logs, {{ClientMessage, "Subject: first\r\n\r\nfirst " + body}});
    const LogId second = WriteLog(app.Data().logs, {{ClientMessage, "Subject: second\r\n\r\n" + body + "the end"}});
    const LogId none = WriteLog(app.Data().logs, {{ClientMessage, "\r\nno header " + body}});
    const QSignalSpy failed(&view, &CMailView::LoadFailed);
    ASSERT_TRUE(view.ShowFromSessionFile(first, CodePage::Western, MailFraming::Protocol));
    EXPECT_TRUE(view.IsBuilding());
    EXPECT_TRUE(view.HeaderRows().isEmpty()) << "read by the window";
    // The first is still being read when the second comes.
    ASSERT_TRUE(view.ShowFromSessionFile(second, CodePage::Western, MailFraming::Protocol));
    ASSERT_TRUE(WaitFor([&] { return !view.IsBuilding(); }));
    EXPECT_TRUE(view.HeaderRows().contains("Subject: second"));
    EXPECT_TRUE(view.BodyText().endsWith("the end"));
    ASSERT_TRUE(WaitFor([&] { return view.IsSettled(); }));
    EXPECT_FALSE(view.BodyText().startsWith("first"));
    EXPECT_TRUE(view.HeaderRows().contains("Subject: second"));

    // Left while it is read, it never shows.
    ASSERT_TRUE(view.ShowFromSessionFile(first, CodePage::Western, MailFraming::Protocol));
    view.ClearContent();
    EXPECT_FALSE(view.IsBuilding());
    ASSERT_TRUE(WaitFor([&] { return view.IsSettled(); }));
    EXPECT_TRUE(view.HeaderRows().isEmpty());
    EXPECT_EQ(view.BodyText(), "");

    ASSERT_TRUE(view.ShowFromSessionFile(none, CodePage::Western, MailFraming::Protocol));
    ASSERT_TRUE(WaitFor([&] { return failed.count() == 1; })) << "the pane shows it as text";
    EXPECT_FALSE(view.IsBuilding());
}

TEST_F(MailViewTest, ALongAttachedMessageIsReadAwayFromTheWindowAndTheViewReturns) {
    std::string body;
    while (body.size() < (1 << 20)) body += "A line of a long attached message.\r\n";
    const LogId log = WriteLog(app.Data().logs, {{ClientMessage,
                                                  "Subject: outer\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                                                  "--b\r\nContent-Type: text/plain\r\n\r\nouter text\r\n"
                                                  "--b\r\nContent-Type: message/rfc822\r\n\r\nSubject: inner\r\n\r\n" +
                                                      body + "the inner end\r\n--b--\r\n"}});
    ASSERT_TRUE(view.ShowFromSessionFile(log, CodePage::Western, MailFraming::Protocol));
    ASSERT_TRUE(WaitFor([&] { return !view.IsBuilding(); }));
    ASSERT_EQ(view.AttachmentNames().size(), 1);
    view.OpenAttachment(0);
    EXPECT_TRUE(view.IsBuilding()) << "read by the window";
    ASSERT_TRUE(WaitFor([&] { return !view.IsBuilding(); }));
    EXPECT_TRUE(view.NestedMessageShown());
    EXPECT_TRUE(view.HeaderRows().contains("Subject: inner"));
    EXPECT_TRUE(view.BodyText().endsWith("the inner end"));
    view.ShowOriginalMessage();
    EXPECT_FALSE(view.NestedMessageShown());
    EXPECT_TRUE(view.HeaderRows().contains("Subject: outer"));
    EXPECT_EQ(view.BodyText(), "outer text");
}

TEST(MailBrowser, LoadsNothingFromOutside) {
    MailBrowser browser;
    for (const char* name : {"file:///dev/zero", "http://example.com/a.png", "/etc/passwd", "cid:none"}) {
        const QVariant image = browser.loadResource(QTextDocument::ImageResource, QUrl(name));
        EXPECT_FALSE(image.value<QImage>().isNull()) << name;
        EXPECT_EQ(browser.loadResource(QTextDocument::StyleSheetResource, QUrl(name)).toString(), " ");
    }
}

}  // namespace
}  // namespace ql::test
