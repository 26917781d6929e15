/*
 * Tests COemsDll in its three roles: putting URLs into categories, scanning data for viruses, and
 * finding active content in HTTP replies. The first two use the Engines fixture, where each test
 * gets its own home folder, settings and trace. URL lists must be written and loaded with
 * InitURLCat before lookups, while signatures are installed as files that the next scan takes up.
 * The active content tests need no fixture and go through Found.
 */
#include "engines/OemsDll.h"

#include <gmock/gmock.h>
#include <zlib.h>

#include "engines/support/Signatures.h"

namespace ql {
namespace {

using namespace std::string_literals;
using testing::HasSubstr;
using Verdict = VirusScanResult::Verdict;

class Engines : public testing::Test {
protected:
    // Writes the list and points the setting at it. InitURLCat must be called afterwards for it to
    // count.
    void WriteList(std::string_view lines) {
        WriteText(m_home.folder / "list.txt", lines);
        m_home.settings.WriteString("ContentLists", "UrlCategories", (m_home.folder / "list.txt").string());
    }
    uint32_t CategoriesOf(std::string_view url) const { return m_engines.GetURLCategories(url).category1; }

    // Declared before the engines, which are built from its settings and destroyed first.
    TestHome m_home;
    COemsDll m_engines{m_home.settings};
};

TEST_F(Engines, TheClosestUrlEntryWins) {
    // The two lines for site.example add up: categories 0 and 4 give bits 0x1 and 0x10, so 0x11.
    // The entries for bad.example and alone.example are the two skipped lines.
    WriteList(
        "# comment\r\nsite.example 0\nsite.example 4\nsite.example/Games/ 1,2 # both\nsub.site.example/x 3\n"
        "bad.example 27\nalone.example\n");
    ASSERT_TRUE(m_engines.InitURLCat());
    const std::pair<std::string_view, uint32_t> cases[] = {
        {"http://site.example", 0x11},
        {"HTTPS://user:pw@WWW.Site.Example.:8080/games/a?b", 0x6},
        {"site.example/game", 0x11},
        {"http://sub.site.example/xy", 0x8},
        {"http://sub.site.example/games/", 0x6},
        {"http://mysite.example/", 0},
        {"other.example/?u=http://site.example/", 0},
        {"http://bad.example/", 0},
    };
    for (const auto& [url, categories] : cases) EXPECT_EQ(CategoriesOf(url), categories) << url;
    EXPECT_EQ(CategoriesOf(std::string(400, 'a') + ".site.example/games/" + std::string(400, 'b')), 0x6U);
    EXPECT_THAT(m_home.TraceText(), HasSubstr("Skipped 2 bad lines"));
}

TEST_F(Engines, UserEntriesLieOverTheListUntilARestart) {
    WriteList("a.example 0\na.example/x 1\n");
    // Before InitURLCat both the update and the test must report failure.
    EXPECT_FALSE(m_engines.UpdateSiteURLList("a.example", "/", {0x200}));
    EXPECT_FALSE(m_engines.TestURLForCategories("a.example", {~0U, ~0U}));
    m_engines.InitURLCat();
    EXPECT_FALSE(m_engines.InitURLCat());

    // The user's entry replaces the list's category for the same place, yet the longer list entry
    // "/x" still wins below it. The empty set for "/x/free" clears the category there.
    m_engines.UpdateSiteURLList("a.example", "/", {0x200});
    m_engines.UpdateSiteURLList("a.example", "/x/free", {});
    EXPECT_EQ(CategoriesOf("a.example/y"), 0x200U);
    EXPECT_EQ(CategoriesOf("a.example/x"), 0x2U);
    EXPECT_EQ(CategoriesOf("a.example/x/free"), 0U);

    m_engines.UninitURLCat();
    WriteList("a.example 2\n");
    m_engines.InitURLCat();
    // The user's 0x200 is gone after the restart, and category 2 of the new list gives 1 << 2 =
    // 0x4.
    EXPECT_EQ(CategoriesOf("a.example/y"), 0x4U);
}

TEST_F(Engines, FindsAVirusAndUnpacksOnlyWhenAsked) {
    InstallSignature(m_home);
    EXPECT_EQ(m_engines.AvScan(kMarkedFile, false).text, kMarkedFileVirus);
    EXPECT_EQ(m_engines.AvScan("A harmless piece of text.", true).verdict, Verdict::Clean);
    EXPECT_EQ(m_engines.AvScan(MarkedArchive(), false).verdict, Verdict::Clean);
    EXPECT_EQ(m_engines.AvScan(MarkedArchive(), true).verdict, Verdict::Infected);

    std::vector<std::pair<std::string, uint32_t>> listed;
    // The name is only a view, so it is copied into a string that outlives the callback.
    m_engines.AvVirInfo([&](std::string_view name, uint32_t flags) { return listed.emplace_back(name, flags), true; });
    EXPECT_THAT(listed,
                testing::ElementsAre(testing::Pair("Doc.Dropper.Marked", VirusFlag::kMacro | VirusFlag::kDropper)));
}

TEST_F(Engines, AScanThatGivesUpIsNeitherCleanNorAVirus) {
    InstallSignature(m_home);
    // The verdict must not be Clean, or an archive that could not be fully unpacked would pass as
    // harmless.
    EXPECT_EQ(m_engines.AvScan(MarkedArchive("deeply-nested.zip"), true).verdict, Verdict::Failed);
}

TEST_F(Engines, MissingSignaturesAreToldOnceAndUpdatesAreTakenUp) {
    remove(InstallSignature(m_home));
    EXPECT_EQ(m_engines.GetAPITime(ContentList::Viruses), std::nullopt);
    EXPECT_EQ(m_engines.AvScan(kMarkedFile, true).verdict, Verdict::Unavailable);
    const std::string trace = m_home.TraceText();
    EXPECT_THAT(trace, HasSubstr("no signatures"));
    EXPECT_EQ(m_engines.AvScan(kMarkedFile, true).verdict, Verdict::Unavailable);
    // An identical trace proves that the second scan did not log the missing signatures again.
    EXPECT_EQ(m_home.TraceText(), trace);

    const Path file = InstallSignature(m_home);
    EXPECT_EQ(m_engines.AvScan(kMarkedFile, true).verdict, Verdict::Infected);
    WriteText(file, "Newer:0:*:" + ToHex(AsBytes("more text")) + "\n");
    // Moves the file time on by a minute, so the change can be noticed even if both writes got the
    // same time stamp.
    last_write_time(file, last_write_time(file) + 1min);
    EXPECT_EQ(m_engines.AvScan(kMarkedFile, true).text, "Newer.UNOFFICIAL");
}

ContentFlags Found(ContentFlags wanted, const std::string& body, const std::string& fields = "") {
    // Puts the body behind a minimal reply head. Extra fields must bring their own line ends, and
    // a result of nothing becomes empty flags.
    const auto found =
        COemsDll::FCEL_CheckBufferContent(UnpackContentFlags(wanted), "HTTP/1.1 200 OK\r\n" + fields + "\r\n" + body);
    return found ? PackContentFlags(*found) : ContentFlags{};
}

TEST(ActiveContent, IsFoundInPages) {
    using namespace ContentFlag;
    // The cases follow how HTML is read: a quoted ">" does not end a tag, "<!-->" is a complete
    // comment, and a title ends at its end tag despite the open quote. Character references and
    // tabs are resolved, so "java&#x73;cr\tipt&colon;" reads as "javascript:".
    const std::pair<std::string, uint32_t> cases[] = {
        {"<OBJECT id=a\nclassid = 'CLSID:1'>", kActiveX},
        {"<object data=a.swf>", kPlugIn},
        {"<embed/src=a><Applet code=a>", kPlugIn | kApplet},
        {"<script>document.write('<embed>')</script>", kJavaScript},
        {"<script language=\"VBScript\"></script>", kVbScript},
        {"<img alt='>'onerror=go()>", kJavaScript},
        {"<a href=\" java&#x73;cr\tipt&colon;go()\">", kJavaScript},
        {"<a href=vbscript:go>", kVbScript},
        {"<!--><script>", kJavaScript},
        {"<title><a b=\"</title><script>", kJavaScript},
        {"<svg><style><script>", kJavaScript},
        {"<!-- <script> --> onload=x javascript: <scripture title='javascript: <embed>'> 1 < applet", 0},
    };
    for (const auto& [page, flags] : cases) EXPECT_EQ(Found({0x10F}, page).flags, flags) << page;
    // The script and the embed are on the page too, but only wanted kinds may be reported.
    EXPECT_EQ(Found({kActiveX | kApplet}, "<script></script><embed><object classid=clsid:1>").flags, kActiveX);
}

TEST(ActiveContent, IsFoundInACompressedPageThatWasCutShort) {
    const std::string page = "<script>" + std::string(100000, 'x');
    uLongf size = page.size();
    ByteBuffer packed(size);
    // On return, size holds the packed length instead of the buffer's capacity.
    compress(packed.data(), &size, AsBytes(page).data(), page.size());
    // Half of the stream lacks its end and checksum, so the script tag must be found in whatever
    // could be unpacked.
    const std::string cut(AsText(packed).substr(0, size / 2));
    EXPECT_EQ(Found({ContentFlag::kJavaScript}, cut, "content-encoding: deflate\r\n").flags, ContentFlag::kJavaScript);
}

TEST(ActiveContent, ReadsWhatAClassFileCanDo) {
    using namespace AppletBehaviour;
    // A text entry is the tag 1, a two-byte length and the characters, so "exec" becomes 1, 0, 4,
    // "exec". The high length byte is fixed at 0, which limits texts to 255 characters or fewer.
    const auto text = [](const std::string& s) { return "\1\0"s + static_cast<char>(s.size()) + s; };
    // The count 0x0D is one more than the last place, 12. Runtime and exec are tied together by a
    // method reference, and FileReader by a class entry. Socket and exit are mere texts and must
    // not count, and the last entry points outside the table.
    const std::string classFile = "\xCA\xFE\xBA\xBE\0\0\0\x34\0\x0D"s +
                                  "\5"
                                  "12345678" +  // a long takes places 1 and 2
                                  text("java/lang/Runtime") +
                                  "\7\0\3"s + text("exec") + "\x0C\0\5\0\5"s + "\x0A\0\4\0\6"s +
                                  text("java/io/FileReader") + "\7\0\x08"s + text("java/net/Socket") + text("exit") +
                                  "\x0A\xFF\xFF\xFF\xFF";
    const ContentFlags everything{ContentFlag::kAppletBehaviour, 0xFFFFFF};
    EXPECT_EQ(Found(everything, classFile), (ContentFlags{ContentFlag::kAppletBehaviour, kExecute | kReadFile}));
    // 64 bytes end inside the FileReader text but after the reference to exec, which ends at byte
    // 59, so only kExecute is left.
    EXPECT_EQ(Found(everything, classFile.substr(0, 64)).detail, kExecute);
    EXPECT_EQ(Found({ContentFlag::kAppletBehaviour, kConnect | kExit}, classFile), ContentFlags{});
    EXPECT_EQ(Found({ContentFlag::kApplet}, classFile).flags, ContentFlag::kApplet);
}

}  // namespace
}  // namespace ql
