/*
 * Checks the way of a logged web page from the raw reply to the view. The first tests call the
 * functions that split a reply, undo its compression, choose its charset and filter its links,
 * without a window. Those on HtmlViewTest file an HTTP session with a log, select its leaf and
 * look at which view the window shows and what is in it. A long page is built away from the
 * window, so such tests wait for the view to finish before they read its text.
 */
#include <sys/stat.h>
#include <zlib.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPalette>
#include <QScrollBar>

#include "core/strings/Views.h"
#include "engines/ActiveContent.h"
#include "views/content/HtmlPage.h"
#include "views/content/HtmlView.h"
#include "views/content/MailtoLink.h"
#include "views/mail/MailBrowser.h"
#include "views/mail/MailView.h"
#include "views/support/ViewsFixture.h"

namespace ql::test {
namespace {

using enum LogRecordType;

/// With the gzip frame, or as bare deflate.
std::string Compress(std::string_view text, bool gzip = true) {
    z_stream stream{};
    // zlib reads the format from the window bits: 16 added to them writes the gzip header and
    // trailer, a negative value writes the bare stream with neither.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? MAX_WBITS + 16 : -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound allows for the worst case, so one call with Z_FINISH writes the whole stream.
    // The string is then cut to `total_out`, which has to be read before deflateEnd.
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// `head` comes without a line break at its end; the break and the blank line that closes the head
// are added here.
std::string Reply(std::string_view head, std::string_view body) {
    return "HTTP/1.1 200 OK\r\n" + std::string(head) + "\r\n\r\n" + std::string(body);
}

// The tables are not closed, so each of them lies inside the one before, and "deep" stands in the
// innermost cell.
std::string Nested(int depth) {
    std::string markup = "<html><body>";
    for (int level = 0; level < depth; ++level) markup += "<table><tr><td>";
    return markup + "deep</body></html>";
}

TEST(HtmlPageTest, TheMarkupIsFoundInflatedAndBounded) {
    // The closing tag is in capitals, so the end of the page has to be found whatever the case of
    // its letters.
    const std::string page = "<html lang=\"de\"><title>T</title><p>Grüße</p>.\r\n</HTML>";
    // The markup runs from <html> to </html>, so "junk " and " tail" fall away. Without an <html>
    // the body is taken from its first character that is not blank. The charset comes from the
    // Content-Type or else from a meta tag, and is empty where neither names one. With a fault,
    // markup and charset are both empty.
    const struct {
        const char* what;
        std::string reply;
        PageFault fault;
        std::string markup;
        std::string charset;
    } cases[] = {
        {"a lower-case type, two blanks and a charset", Reply("content-type:  text/html; charset=utf-8", page),
         PageFault::None, page, "utf-8"},
        {"text before <html> and after </html>", Reply("Content-Type: text/html", "junk " + page + " tail"),
         PageFault::None, page, ""},
        {"no <html> at all", Reply("Content-Type: text/html", "\r\n  <p>bare</p>"), PageFault::None, "<p>bare</p>", ""},
        {"an <htmlx> is no <html>", Reply("Content-Type: text/html", "<htmlx>a</htmlx>"), PageFault::None,
         "<htmlx>a</htmlx>", ""},
        {"gzip", Reply("Content-Type: text/html\r\nContent-Encoding: gzip", Compress(page)), PageFault::None, page, ""},
        {"bare deflate", Reply("Content-Type: text/html\r\nContent-Encoding: deflate", Compress(page, false)),
         PageFault::None, page, ""},
        {"a meta charset", Reply("Content-Type: text/html", "<html><meta charset=\"koi8-r\"></html>"), PageFault::None,
         "<html><meta charset=\"koi8-r\"></html>", "koi8-r"},
        {"broken gzip", Reply("Content-Type: text/html\r\nContent-Encoding: gzip", "\x1f\x8b\x08garbage"),
         PageFault::BrokenCoding, "", ""},
        {"an unknown coding", Reply("Content-Type: text/html\r\nContent-Encoding: br", page), PageFault::UnknownCoding,
         "", ""},
        {"an image", Reply("Content-Type: image/png", "\x89PNG"), PageFault::NotHtml, "", ""},
        {"no end of the head", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n<html>", PageFault::NotHtml, "", ""},
        {"a zip bomb", Reply("Content-Type: text/html\r\nContent-Encoding: gzip", Compress(std::string(20 << 20, 'a'))),
         PageFault::BrokenCoding, "", ""},
        {"a thousand nested tables", Reply("Content-Type: text/html", Nested(1000)), PageFault::TooDeep, "", ""},
    };
    for (const auto& test : cases) {
        const HtmlPage found = SplitHttpResponse(test.reply);
        EXPECT_EQ(found.fault, test.fault) << test.what;
        EXPECT_EQ(found.markup, test.markup) << test.what;
        EXPECT_EQ(found.charset, test.charset) << test.what;
    }
}

// The page reader and the active-content check undo a compression by rules of their own, and one program holds both.
TEST(HtmlPageTest, ThePageAndTheActiveContentCheckEachInflateByTheirOwnRules) {
    // The body begins like gzip but holds no stream, and the script stands in it as plain text.
    // The page reader reports a broken coding, while the check still finds the script.
    const std::string broken = Reply("Content-Type: text/html\r\nContent-Encoding: gzip", "\x1f\x8b<script>x</script>");
    EXPECT_EQ(SplitHttpResponse(broken).fault, PageFault::BrokenCoding);
    // The check reads a body that does not inflate as it stands.
    const auto found = FindActiveContentInReply(UnpackContentFlags({ContentFlag::kJavaScript}), broken);
    ASSERT_TRUE(found);
    EXPECT_EQ(PackContentFlags(*found).flags, ContentFlag::kJavaScript);
    // With a proper stream the two agree: both see the markup inside.
    const std::string packed =
        Reply("Content-Type: text/html\r\nContent-Encoding: gzip", Compress("<html><script>x</script></html>"));
    EXPECT_EQ(SplitHttpResponse(packed).markup, "<html><script>x</script></html>");
    EXPECT_TRUE(FindActiveContentInReply(UnpackContentFlags({ContentFlag::kJavaScript}), packed));
}

TEST(HtmlPageTest, TheChosenCharsetComesFirstThenThePagesThenUtf8ThenWindows1252) {
    // The same six bytes read as "Привет" in KOI8-R. They are not valid UTF-8, so where the chosen
    // charset is unknown and the page names none, they fall through to Windows-1252 and give
    // "ðÒÉ×ÅÔ".
    const std::string koi8 = "\xf0\xd2\xc9\xd7\xc5\xd4";  // "Привет"
    const struct {
        std::string markup, charset, chosen, shown;
    } cases[] = {
        {koi8, "koi8-r", "", "Привет"},      {koi8, "", "KOI8-R", "Привет"},
        {koi8, "no-such-set", "", "ðÒÉ×ÅÔ"}, {"caf\xc3\xa9", "", "", "café"},
        {"caf\xe9", "", "", "café"},         {"caf\xc3\xa9", "utf-8", "WINDOWS-1252", "cafÃ©"},
    };
    // In the last case the chosen charset wins over the right one that the page names, so the two
    // bytes of é show as two characters.
    for (const auto& test : cases) {
        EXPECT_EQ(DecodePage({.markup = test.markup, .charset = test.charset}, test.chosen), test.shown)
            << test.markup << " in " << test.charset << " chosen " << test.chosen;
    }
}

class HtmlViewTest : public ViewsFixture {
protected:
    /// An HTTP session whose log holds the reply and its URL.
    void Open(const std::string& reply, uint32_t flags = 0) {
        // The record holds ids of texts, not the texts, so it can be read only together with the
        // miscTexts that gave them. It goes into the log below as its raw bytes.
        const UrlRecord url{.scheme = app.Data().miscTexts.GetId("http://"),
                            .host = app.Data().miscTexts.GetId("www.example.test"),
                            .path = app.Data().miscTexts.GetId("/index.html"),
                            .port = 80};
        const LogId log = WriteLog(app.Data().logs,
                                   {{ClientData, "GET /index.html HTTP/1.1\r\n\r\n"},
                                    {AlertUrlByHostName, std::string(reinterpret_cast<const char*>(&url), sizeof url)},
                                    {ServerMessage, reply}},
                                   flags);
        // FtpSession serves as the maker of a record with client and log; the type is then
        // changed, as it decides how the log is shown.
        EventRecord session = FtpSession("client", 0, log);
        session.sessionType = SessionType::Http;
        clients->Select(File(session));
    }
    // The cast is unchecked and relies on the child of this kind being a CHTMLView.
    CHTMLView& Html() const { return *static_cast<CHTMLView*>(content->Child(PaneKind::Html)); }
};

TEST_F(HtmlViewTest, ACompressedUtf8PageShowsItsTextTitleAndUrl) {
    Open(Reply("Content-Type: text/html; charset=utf-8\r\nContent-Encoding: gzip",
               Compress("<html><head><title>Grüße aus Köln</title></head><body><h1>Willkommen</h1>"
                        "<p>Schöne Grüße.</p><a href=\"http://elsewhere.test/\">weiter</a></body></html>")));
    ASSERT_EQ(content->ShownKind(), PaneKind::Html);
    EXPECT_EQ(Html().PageTitle(), "Grüße aus Köln");
    EXPECT_TRUE(Html().Browser().toPlainText().contains("Schöne Grüße."));
    // Put together from the URL record of the log, port included, and not from the reply.
    EXPECT_EQ(Html().PageUrl(), "http://www.example.test:80/index.html");
    Screenshot(window, "page");
    // Its text takes the palette's colour, so that it stays readable in a dark one.
    for (const bool dark : {false, true}) {
        QPalette palette = window.palette();
        if (dark) {
            palette.setColor(QPalette::Base, QColor(30, 30, 30));
            palette.setColor(QPalette::Text, QColor(230, 230, 230));
        }
        window.setPalette(palette);
        const QImage shot = Html().Browser().viewport()->grab().toImage();
        const int background = palette.color(QPalette::Base).lightness();
        // Counts the pixels whose lightness is more than 120 away from the background. On the dark
        // base of 30, black text would differ by 30 at most and count nothing, while the text
        // colour of 230 differs by 200.
        int contrasting = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                contrasting += std::abs(shot.pixelColor(x, y).lightness() - background) > 120;
            }
        }
        EXPECT_GT(contrasting, 100) << (dark ? "dark" : "light");
    }

    // A logged page leads nowhere.
    Html().Browser().anchorClicked(QUrl("http://elsewhere.test/"));
    EXPECT_EQ(Html().PageUrl(), "http://www.example.test:80/index.html");
}

TEST(HostFetchTest, OnlyWebAndFtpDocumentsAreFetched) {
    for (const char* url : {"http://a.example/", "HTTPS://a.example/x", "ftp://a.example/f"}) {
        EXPECT_TRUE(HostFetch::IsFetchable(url)) << url;
    }
    // An address without a scheme is refused as well, be it a path or a bare file name.
    for (const char* url : {"file:///etc/passwd", "mailto:a@b.example", "javascript:alert(1)", "data:text/html,x",
                            "/etc/passwd", "index.html", "gopher://a.example/"}) {
        EXPECT_FALSE(HostFetch::IsFetchable(url)) << url;
    }
}

TEST(MailtoLinkTest, LosesWhatWouldAttachAFile) {
    // The names of the parameters are compared without regard to case and after percent-decoding,
    // so %61ttach counts as attach. When no parameter is left, the question mark goes too. In
    // "body=attach%3Dnothing" the word stands in the value, so it stays, still encoded. A link of
    // another scheme gives no value at all.
    const struct {
        const char* link;
        std::optional<QString> opened;
    } cases[] = {
        {"mailto:a@b.example?subject=Hi&attach=/etc/passwd", "mailto:a@b.example?subject=Hi"},
        {"MAILTO:a@b.example?Attachment=%2Fetc%2Fshadow&%61ttach=~/.ssh/id_rsa", "mailto:a@b.example"},
        {"mailto:a@b.example?body=attach%3Dnothing", "mailto:a@b.example?body=attach%3Dnothing"},
        {"mailto:a@b.example", "mailto:a@b.example"},
        {"http://a.example/?attach=x", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
    };
    for (const auto& test : cases) {
        const std::optional<QUrl> safe = MailtoWithoutAttachments(QUrl(test.link));
        EXPECT_EQ(safe.has_value(), test.opened.has_value()) << test.link;
        if (safe && test.opened) {
            EXPECT_EQ(safe->toString(QUrl::FullyEncoded), *test.opened) << test.link;
        }
    }
}

TEST_F(HtmlViewTest, AMailtoLinkOpensOnAClickInAPageOrAMessage) {
    QList<QUrl> opened;
    // The launcher is shared by the whole program, so it is exchanged for one that records the
    // links, and the guard puts the old one back even when an ASSERT leaves the test early.
    const LinkLauncher system = std::exchange(MailtoLauncher(), [&](const QUrl& link) {
        opened << link;
        return true;
    });
    const auto restore = qScopeGuard([&] { MailtoLauncher() = system; });
    Open(Reply("Content-Type: text/html", "<html><a href=\"mailto:x@y.example?attach=/etc/passwd\">w</a></html>"));
    ASSERT_EQ(content->ShownKind(), PaneKind::Html);
    EXPECT_TRUE(opened.isEmpty()) << "not by showing it";
    Html().Browser().anchorClicked(QUrl("mailto:x@y.example?attach=/etc/passwd"));
    // The link reaches the launcher without its attach parameter, so the filter is at work between
    // the click and the launch.
    ASSERT_EQ(opened, QList<QUrl>{QUrl("mailto:x@y.example")});

    // A mail view of its own, outside the window, is enough here, as it uses the same launcher.
    CMailView mail(app.Data().logs, false);
    const LogId log = WriteLog(app.Data().logs, {{ClientMessage,
                                                  "Subject: s\r\nContent-Type: text/html\r\n\r\n"
                                                  "<html><a href=\"mailto:z@y.example\">w</a></html>"}});
    ASSERT_TRUE(mail.ShowFromSessionFile(log, CodePage::Western, MailFraming::Protocol));
    ASSERT_TRUE(mail.IsShowingHtml());
    mail.findChild<MailBrowser*>()->anchorClicked(QUrl("mailto:z@y.example?attachment=a"));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.back(), QUrl("mailto:z@y.example"));
}

TEST_F(HtmlViewTest, ALongPageIsMadeAwayFromTheWindowAndOpensNothing) {
    // The page grows past 1 MB, which is long enough to be built away from the window, as the
    // check of IsBuilding right after opening shows.
    std::string page = "<html><head><title>Long</title></head><body><img src=\"file:///dev/zero\">";
    while (page.size() < (1 << 20)) page += "<p>A paragraph of a long page.</p>\n";
    Open(Reply("Content-Type: text/html", page + "<p>the end: caf\xe9</p></body></html>"));
    ASSERT_EQ(content->ShownKind(), PaneKind::Html);
    EXPECT_TRUE(Html().IsBuilding());
    // A zoom and a language chosen meanwhile hold for the page once it is shown.
    Html().SetZoom(0);
    // The page names no charset and its last letter is the byte E9. It reads as И in the language
    // chosen here, and as é once 0 leaves the choice to the page again.
    Html().SetEncoding(20866);
    ASSERT_TRUE(WaitFor([&] { return !Html().IsBuilding(); }));
    EXPECT_EQ(Html().PageTitle(), "Long");
    EXPECT_TRUE(Html().Browser().toPlainText().endsWith("the end: cafИ"));
    Html().SetEncoding(0);
    ASSERT_TRUE(WaitFor([&] { return !Html().IsBuilding(); }));
    EXPECT_TRUE(Html().Browser().toPlainText().endsWith("the end: café"));
    // Setting the same zoom again must not change the size of the font, which shows that the zoom
    // given during the build had already been applied.
    const qreal zoomed = Html().Browser().document()->defaultFont().pointSizeF();
    Html().SetZoom(0);
    EXPECT_EQ(Html().Browser().document()->defaultFont().pointSizeF(), zoomed);
    // Leaving it while it is made drops it.
    Open(Reply("Content-Type: text/html", page + "<p>never shown</p></body></html>"));
    content->Clear();
    // Waits for the dropped work to come to its end, as a late delivery could otherwise arrive
    // after the check below.
    ASSERT_TRUE(WaitFor([&] { return Html().IsSettled(); }));
    EXPECT_FALSE(Html().Browser().toPlainText().contains("never shown"));
}

TEST_F(HtmlViewTest, WhatCannotBeShownAsAPageIsShownAsText) {
    // The reason is told in the status line where a page could not be shown. Hidden content is no
    // failure, so its status stays empty.
    const struct {
        const char* what;
        std::string reply;
        uint32_t flags;
        QString status;
    } cases[] = {
        // Found out away from the window.
        {"a long image", Reply("Content-Type: image/png", "\x89PNG\r\n" + std::string(1 << 20, 'x')), 0,
         QText(Str::ViewerFailed)},
        {"an image", Reply("Content-Type: image/png", "\x89PNG\r\n"), 0, QText(Str::ViewerFailed)},
        {"broken gzip", Reply("Content-Type: text/html\r\nContent-Encoding: gzip", "\x1f\x8b rubbish"), 0,
         QText(Str::ViewerFailed)},
        {"hidden content", Reply("Content-Type: text/html", "<html>secret</html>"), LogFlag::kHiddenContent, ""},
    };
    for (const auto& test : cases) {
        // Cleared for each case, or the message of the one before would pass for this one's.
        frame.status.clear();
        Open(test.reply, test.flags);
        EXPECT_TRUE(WaitFor([&] { return content->ShownKind() == PaneKind::Text; })) << test.what;
        EXPECT_EQ(frame.status, test.status) << test.what;
    }
    // These two checks look at the last case of the table, the hidden one: the request is shown,
    // the text of the reply is not. Another case has to go before it, not after.
    ASSERT_TRUE(Shows("GET /index.html"));
    EXPECT_EQ(Shown().find("secret"), std::string::npos);
}

TEST_F(HtmlViewTest, APageOpensNothingThatItNames) {
    const std::string fifo = (rig.folder.Get() / "fifo").string();
    // Nobody writes to the FIFO, so a view that opened it to read would normally hang, and the
    // limit of a second below would not hold.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The FIFO is named both as a file URL and as a plain path, and /dev/zero both by an image and
    // by the background of a table. The text of the cell comes last, so finding it shows that the
    // page was read to its end.
    const std::string page = "<html><head><link rel=stylesheet href=\"file://" + fifo +
                             "\"><title>Bait</title></head><body><h1>Top</h1><img src=\"http://remote.test/a.png\">"
                             "<img src=\"file:///dev/zero\"><img src=\"" +
                             fifo +
                             "\"><img width=100000 height=100000 src=\"x.png\">"
                             "<table background=\"file:///dev/zero\"><tr><td>cell</td></tr></table></body></html>";
    QElapsedTimer timer;
    timer.start();
    Open(Reply("Content-Type: text/html", page));
    EXPECT_LT(timer.elapsed(), 1000);
    ASSERT_EQ(content->ShownKind(), PaneKind::Html);
    EXPECT_TRUE(Html().Browser().toPlainText().contains("cell"));
    // It opens at its top, above the images.
    EXPECT_LT(Html().Browser().verticalScrollBar()->value(), Html().Browser().fontMetrics().height());
    Screenshot(window, "bait");
}

}  // namespace
}  // namespace ql::test
