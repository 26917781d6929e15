#include "rules/support/RulesFixture.h"
#include "rules/urls/UrlText.h"

namespace ql {
namespace {

using testing::ElementsAre;

const CRatingLevels kViolent{{{{{2, 4}}, {}}}};

TEST(UrlTextTest, SplitsUrls) {
    const std::string folder = '/' + std::string(200, 'a') + '/';
    const std::pair<std::string, std::optional<SiteAndPath>> cases[] = {
        {"http://h:8080/a/b.html", {{"h", "/a/b.html"}}},
        {R"(HTTP:\\host\dir\page)", {{"host", "/dir/page"}}},
        {"host", {{"host", "/"}}},
        {"http://h/a:12b", {{"h", "/a:12b"}}},
        {"h/go?to=http://other/", {{"h", "/go?to=http://other/"}}},
        {"h" + folder + std::string(100, 'b'), {{"h", folder}}},
        {"http:///x", std::nullopt},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(SplitUrl(url), expected) << url;
}

TEST(UrlTextTest, RatingTextNeverOutrunsItself) {
    EXPECT_EQ(FormatRatingLevels(kViolent), "00000001020400000000");
    EXPECT_THAT(ParseRatingLevels("00000000000000010102")->systems[1], ElementsAre(RatingEntry{1, 2}));
    for (const char* bad : {"FFFFFFFF0102", "000000020102", "0000", "zz"}) EXPECT_FALSE(ParseRatingLevels(bad)) << bad;
}

class UrlListsTest : public RulesFixture {
protected:
    Path JournalPath() const { return home.workspace.LogFolder() / "TmpUrlList.dat"; }

    CUrlDB urls{Db()};
    CUrlJournal& journal = rules.Journal();
    const Ipv4Address a = Ip("9.9.9.1"), b = Ip("9.9.9.2"), c = Ip("9.9.9.3");
};

TEST_F(UrlListsTest, AnUpdateKeepsDefaultsAndAddsOrReplacesAddresses) {
    using enum CUrlDB::Addresses;
    urls.SetUrl({0, "s", "/", {a}, {1, 0}, {8, 0}, true}, AddFirst);
    urls.SetUrl({0, "S", "/", {b, c}, {2, 0}, {1, 0}, true}, AddFirst);
    urls.AddUrlText("http://s/", a, {1, 0});
    const CUrlEntry entry = urls.SeekUrl("s", "/").value();
    EXPECT_THAT(entry.addresses, ElementsAre(a, b));
    EXPECT_EQ(entry.categories.category1, 2U);
    EXPECT_EQ(entry.defaultCategories.category1, 8U);

    urls.SetUrl({0, "s", "/", {c}}, Replace);
    EXPECT_THAT(urls.SeekId(entry.id)->addresses, ElementsAre(c));
}

TEST_F(UrlListsTest, DeletingAFolderTakesOnlyWhatWasDerivedFromIt) {
    for (const char* path : {"/dir/", "/dir/own"}) urls.SetUrl({0, "s", path, {a}, {1, 0}, {}, true}, {});
    for (const char* url : {"s/DIR/a.html", "s/dir2/x", "t/dir/a.html"}) urls.AddUrlText(url, a, {1, 0});
    urls.AddUrlText("s/dir/other", a, {2, 0});

    ASSERT_TRUE(urls.DeleteUrl(urls.SeekUrl("s", "/dir/")->id));
    EXPECT_FALSE(urls.SeekUrl("s", "/dir/a.html"));
    EXPECT_EQ(Count("URLs"), 4);
    EXPECT_EQ(Count("UrlIpAddresses"), 4);
}

TEST_F(UrlListsTest, JournalledPagesAreBlockedFromTheNextStart) {
    const EventId active =
        AddEvent({.condition = Condition::ActiveContent, .params = {{ParamType::ActiveContent, 1}}}, BlockAction());
    const EventId rated =
        AddEvent({.condition = Condition::Rating, .params = {{.type = ParamType::Rating, .message = "0\nv\n3\n"}}},
                 BlockAction());
    ASSERT_TRUE(journal.Reopen());
    for (int visit = 0; visit < 2; ++visit) {
        journal.WriteRatedUrl(b, "", kViolent);
        journal.WriteRatedUrl(b, "/", kViolent);
        journal.WriteEntry(JournalEntryType::ActiveContent, a, 1, 0, "/");
    }
    journal.Merge();
    rules.Initialize();

    EXPECT_FALSE(exists(JournalPath()));
    EXPECT_EQ(Count("ActiveURLs") + Count("RatedURLs"), 2);
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.1")), active);
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.2")), rated);
    EXPECT_EQ(Replay(Fetch("10.0.0.1", "9.9.9.3")), kParsed);
}

TEST_F(UrlListsTest, ATornJournalSurvivesADatabaseThatWillNotOpen) {
    journal.Reopen();
    journal.WriteEntry(JournalEntryType::Url, a, 1, 0, "http://first/");
    journal.WriteEntry(JournalEntryType::Url, a, 1, 0, "http://torn/");
    resize_file(JournalPath(), file_size(JournalPath()) - 3);

    home.settings.WriteString("Security", "RulesPassword", "wrong");
    ASSERT_TRUE(journal.Reopen());
    journal.WriteEntry(JournalEntryType::Url, b, 1, 0, "http://second/");
    home.settings.WriteString("Security", "RulesPassword", std::nullopt);
    journal.Merge();

    EXPECT_TRUE(urls.SeekUrl("first", "/") && urls.SeekUrl("second", "/"));
    EXPECT_EQ(Count("URLs"), 2);
}

}  // namespace
}  // namespace ql
