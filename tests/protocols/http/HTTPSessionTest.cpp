#include <gmock/gmock.h>

#include "capture/session/FragmentList.h"
#include "protocols/support/Recording.h"
#include "protocols/support/WebHarness.h"
#include "rules/support/RulesFixture.h"

namespace ql::test {
namespace {

constexpr uint32_t kGames = 0x10;
const std::string kViolentPage =
    "<html><head><META http-equiv=\"PICS-Label\" content='(PICS-1.1 \"http://r.example/\" l r (n 0 s 0 v 4 l 0))'>"
    "</head></html>";

Dialogue Visit(std::string_view target, std::string_view content = "", std::string_view type = "text/html") {
    return {Client(Get(target)), Server(Reply(content, type))};
}

Dialogue Post(std::string_view body) {
    return {Client(Format("POST /form?a=1 HTTP/1.1\r\nContent-Length: %d\r\n\r\n%s", body.size(), body)),
            Server(Reply("secret"))};
}

class HTTPSessionTest : public testing::Test, public WebHarness {
protected:
    ActionPacket AlertOf(const Dialogue& dialogue) {
        Play(dialogue);
        return Alerts().back();
    }

    std::string TextOf(TextId id) const { return miscTexts.GetText(id); }
};

struct ConditionCase {
    std::string name;
    TestEvent event;
    std::vector<Dialogue> matching;
    std::vector<Dialogue> others;
};

void PrintTo(const ConditionCase& tested, std::ostream* out) {
    *out << tested.name;
}

std::vector<ConditionCase> ConditionCases() {
    const auto text = [](std::string keyword) {
        return RuleParams{CRuleParam::OfText("absent"), CRuleParam::OfText(keyword)};
    };
    const Dialogue notFound{Client(Get("/")), Server("HTTP/1.1 404 No\r\nContent-Type: text/html\r\n\r\n")};
    return {
        {"AnyPage", {}, {Visit("/"), Visit("/", "", "\r\n TEXT/plain")}, {Visit("/", "", "image/png"), notFound}},
        {"UrlHost",
         {Condition::UrlHost, {{.text = "bad.example"}}},
         {Visit("http://bad.example:80/"), Visit("HTTP:\\\\www.BAD.example")},
         {{Client(Get("/", "bad.example")), Server(Reply(""))},
          Visit("ftp://bad.example/"),
          Post(Get("http://bad.example/"))}},
        {"Title",
         {Condition::Title, text("secret")},
         {Visit("/", "<Title>A Secret</tItle>")},
         {Visit("/", "<title>A</title>secret"), Visit("/", "<title>secret")}},
        {"PageText",
         {Condition::PageText, text("secret")},
         {Visit("/", "a SECRET")},
         {Visit("/secret", "", "text/secret"), Visit("/", "secret", "image/png"), Post("")}},
        {"Extension",
         {Condition::File, text("exe")},
         {Visit("/tools/setup.exe"), Visit("http://h/setup.EXE?x=1"), Visit("//setup.exe")},
         {Visit("/"), Visit("/a.exec"), Visit("http://site.exe/"), Post(Get("/a.exe"))}},
        {"Rating",
         {Condition::Rating, {{.ratingLevels = CRatingLevels{{{{{2, 3}}, {}}}}}}},
         {Visit("/", kViolentPage)},
         {Visit("/", "<head></head>")}},
        {"Category",
         {Condition::UrlCategory, {{.number1 = kGames}}},
         {Visit("/games/a"), Visit("http://bob:pw@site.example:81/GAMES/")},
         {Visit("/news/"), Visit("http://other.example/games/")}},
        {"Script",
         {Condition::ActiveContent, {{.number1 = ContentFlag::kJavaScript}}},
         {Visit("/", "<script>go()</script>")},
         {Visit("/", "<embed src=a>")}},
        {"Applet",
         {Condition::ActiveContent, {{.number1 = ContentFlag::kApplet}}},
         {Visit("/A.CLASS", "\xCA\xFE\xBA\xBE....", "application/java")},
         {Visit("/A.classic", "\xCA\xFE\xBA\xBE....", "application/java")}},
        {"UploadSize",
         {Condition::UploadSize, {{.number1 = 100}}},
         {Post(std::string(100, 'u'))},
         {Post("u"), Visit("/" + std::string(200, 'u'))}},
    };
}

class HttpConditionTest : public HTTPSessionTest, public testing::WithParamInterface<ConditionCase> {};

TEST_P(HttpConditionTest, HoldsWhereItShouldHoweverTheBytesAreCut) {
    policy.engines.InitURLCat();
    ASSERT_TRUE(policy.engines.UpdateSiteURLList("site.example", "/games/", {kGames, 0}));
    AddEvent(GetParam().event);
    const auto matches = [this](const Dialogue& dialogue, Cut cut) {
        const size_t before = Alerts().size();
        Play(dialogue, cut);
        return Alerts().size() > before;
    };
    for (const Cut cut : kAllCuts) {
        for (const Dialogue& dialogue : GetParam().matching) EXPECT_TRUE(matches(dialogue, cut)) << dialogue[0].bytes;
        for (const Dialogue& dialogue : GetParam().others) EXPECT_FALSE(matches(dialogue, cut)) << dialogue[0].bytes;
    }
}

INSTANTIATE_TEST_SUITE_P(, HttpConditionTest, testing::ValuesIn(ConditionCases()), testing::PrintToStringParamName());

TEST_F(HTTPSessionTest, TheFirstHostFieldNamesTheServerAndOthersAreKeptAsText) {
    AddEvent();
    const ActionPacket first =
        AlertOf({Client(Get("/Go/http://x:1/?q", "site.example:8080")), Server(Reply("<title>Two\r\nlines</title>"))});
    EXPECT_EQ(first.sessionType, SessionType::Http);
    EXPECT_EQ(first.contentKind, ContentKind::WebPage);
    EXPECT_EQ(servers.GetNameById(first.urlHostId), "site.example");
    EXPECT_EQ(first.urlHostId, first.record.server);
    EXPECT_EQ(first.hostNameId, 0);
    EXPECT_EQ(first.urlPort, 8080);
    EXPECT_EQ(TextOf(first.record.url), "/go/http://x:1/");
    EXPECT_EQ(TextOf(first.record.title), "Two  lines");

    const ActionPacket second = AlertOf({Client(Get("/b", "other.example")), Server(Reply(""))});
    EXPECT_EQ(servers.GetNameById(second.urlHostId), "site.example");
    EXPECT_EQ(TextOf(second.record.hostName), "other.example");
    EXPECT_EQ(TextOf(second.titleId), "/b");
    EXPECT_EQ(TextOf(AlertOf(Post("")).titleId), "POST - /form?a=1");

    const ActionPacket other = AlertOf({Client("DELETE /a HTTP/1.1\r\n\r\n"), Server(Reply(""))});
    EXPECT_EQ(TextOf(other.titleId), "<No Title>");
    EXPECT_EQ(other.urlPathId, kNoText);
}

TEST_F(HTTPSessionTest, AProxiedExchangeIsFiledUnderTheServerBehindTheProxy) {
    AddEvent();
    const ActionPacket alert = AlertOf(LoadRecording("http-proxy"));
    EXPECT_EQ(servers.GetNameById(alert.record.server), "site.example");
    EXPECT_EQ(alert.realServerId, alert.record.server);
    EXPECT_EQ(servers.GetNameById(alert.record.connectedServer), "10.0.0.2");
    EXPECT_EQ(alert.urlPort, 8080);
    EXPECT_EQ(TextOf(alert.urlPathId), "/one.html");
    EXPECT_FALSE(AnyLogHolds("YWxpY2U6"));
}

TEST_F(HTTPSessionTest, ATransferLimitCutsADownloadOffThatIsNotStored) {
    AddEvent({.condition = Condition::TransferSize, .params = {{.number2 = 100'000}}, .blockWith = "Too large"});
    TcpScript connection = Connect();
    Say(connection, {Client(Get("/film")), Server("HTTP/1.1 200 OK\r\n\r\n" + std::string(99'000, 'f'))});
    EXPECT_TRUE(blocks.sent.empty());
    Say(connection, {Server(std::string(40'000, 'f'))});
    EXPECT_EQ(blocks.sent.size(), 1U);
    EXPECT_LT(Logs().at(0).Sent(Direction::Server).size(), 2000U);
}

TEST_F(HTTPSessionTest, AHugePageTakesFlatMemoryAndIsSearchedAcrossItsRecords) {
    AddEvent({.condition = Condition::PageText, .params = {CRuleParam::OfText("needle")}});
    const std::string start = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<title>Hay</title>";
    const size_t record = FragmentList::kMaxMessageLength;
    const std::string page = start + std::string(4 * record - start.size() - 3, '.') + "needle";
    TcpScript connection = Connect();
    Say(connection, {Client(Get("/")), Server(page)});
    EXPECT_LT(parser->Sessions().Memory().Used(), static_cast<int64_t>(3 * record));
    Close(connection);

    EXPECT_EQ(TextOf(Alerts().at(0).titleId), "Hay");
    EXPECT_TRUE(Logs().at(0).Sent(Direction::Server) == page);
}

TEST_F(HTTPSessionTest, WhileMemoryIsShortAPageGoesToItsLogAsItComesAndIsStillSearchedWhole) {
    AddEvent({.condition = Condition::PageText, .params = {CRuleParam::OfText("needle")}});
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<title>Hay</title>";
    const std::string first = head + std::string(4000, '.') + "nee";
    const std::string page = first + "dle" + std::string(500, '.');
    // The sessions of other parsers hold most of what all may.
    context.memoryInUse += context.memoryLimit * 3 / 4;
    TcpScript connection = Connect();
    Say(connection, {Client(Get("/")), Server(first)});
    EXPECT_LT(parser->Sessions().Memory().Used(), static_cast<int64_t>(first.size()));
    Say(connection, {Server(page.substr(first.size()))});
    Close(connection);

    ASSERT_EQ(Alerts().size(), 1U);
    EXPECT_EQ(TextOf(Alerts()[0].titleId), "Hay");
    ASSERT_EQ(Logs().size(), 1U);
    EXPECT_EQ(Logs()[0].Sent(Direction::Client), Get("/"));
    EXPECT_TRUE(Logs()[0].Sent(Direction::Server) == page);
    EXPECT_EQ(context.closedForMemory, 0U);
}

// The page-text events are searched for together: the first of the list whose keywords the page holds matches, also
// where the page went to its log in two records that cut a keyword.
TEST_F(HTTPSessionTest, OfSeveralPageTextEventsTheFirstThatThePageHoldsMatches) {
    const auto text = [](std::initializer_list<const char*> keywords) {
        RuleParams params;
        for (const char* keyword : keywords) params.push_back(CRuleParam::OfText(keyword));
        return params;
    };
    const EventId needles = AddEvent({.condition = Condition::PageText, .params = text({"absent", "needles"})});
    const EventId pin = AddEvent({.condition = Condition::PageText, .params = text({"pin"})});
    const EventId needle = AddEvent({.condition = Condition::PageText, .params = text({"hay", "NEEDLE"})});
    const EventId ne = AddEvent({.condition = Condition::PageText, .params = text({"ne"})});
    const EventId any = AddEvent();
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n";
    const std::string dots(4000, '.');
    const struct {
        std::string first, rest;
        EventId matched;
    } kCases[] = {
        {dots + "nee", "dle" + dots, needle}, {dots + "nee", "dles", needles}, {"pin" + dots + "needl", "e", pin},
        {dots + "needle", dots + "pin", pin}, {dots + "n", "e" + dots, ne},    {dots, dots, any},
    };
    for (const bool memoryIsShort : {false, true}) {
        // The sessions of other parsers hold most of what all may.
        if (memoryIsShort) context.memoryInUse += context.memoryLimit * 3 / 4;
        for (const auto& [first, rest, matched] : kCases) {
            TcpScript connection = Connect();
            Say(connection, {Client(Get("/")), Server(head + first)});
            Say(connection, {Server(rest)});
            Close(connection);
            EXPECT_EQ(Alerts().back().eventId, matched)
                << first << rest << (memoryIsShort ? " while memory is short" : "");
        }
    }
}

// Title, extension and size events are each tested together for a check; among them and the others, the first of the
// list that holds matches.
TEST_F(HTTPSessionTest, OfEventsTestedTogetherTheFirstThatHoldsMatches) {
    const auto text = [](std::initializer_list<const char*> keywords) {
        RuleParams params;
        for (const char* keyword : keywords) params.push_back(CRuleParam::OfText(keyword));
        return params;
    };
    const auto file = [](std::initializer_list<const char*> extensions) {
        RuleParams params;
        for (const char* extension : extensions) params.push_back({.text = extension});
        return params;
    };
    const EventId needles = AddEvent({.condition = Condition::Title, .params = text({"absent", "needles"})});
    const EventId zip = AddEvent({.condition = Condition::File, .params = file({"gz", "zip"})});
    AddEvent({.condition = Condition::TransferSize, .params = {{.number2 = 1'000'000}}});
    const EventId pin = AddEvent({.condition = Condition::Title, .params = text({"pin"})});
    const EventId exe = AddEvent({.condition = Condition::File, .params = file({".EXE"})});
    const EventId large = AddEvent({.condition = Condition::TransferSize, .params = {{.number2 = 5'000}}});
    const EventId ne = AddEvent({.condition = Condition::Title, .params = text({"ne"})});
    const EventId any = AddEvent();
    const struct {
        std::string target, page;
        EventId matched;
    } kCases[] = {
        {"/a.exe", "<title>pin needles</title>", needles},
        {"/a.zip.exe", "<title>one</title>", zip},
        {"/a.exe", "<title>one</title>", exe},
        {"/a.zipper", "<title>One PIN</title>", pin},
        {"/", "<title>o</title>" + std::string(6'000, '.'), large},
        {"/a.exec", "<title>one</title>", ne},
        {"/a.gz.x", "<title>pi n</title>", zip},
        {"/exe", "<title>o n e</title>", any},
    };
    for (const auto& [target, page, matched] : kCases) {
        EXPECT_EQ(AlertOf(Visit(target, page)).eventId, matched) << target << " " << page;
    }
}

class HttpUrlListsTest : public RulesFixture {
protected:
    /// What the driver makes of a request after the parser has seen the visit.
    int VerdictAfter(const Dialogue& visit, std::string_view target) {
        return Replay(Fetch("10.0.0.1", "10.0.0.2", 80, Get(target)), [&] {
            ParserHarness harness;
            harness.Use<CParserHTTP>(HttpContext{rules, engines, driver});
            harness.Play(visit);
        });
    }
};

TEST_F(HttpUrlListsTest, APageThatABlockerObjectsToIsRefusedFromThenOn) {
    const auto blocker = [this](Condition condition, RuleParamRow param) {
        return AddEvent({.condition = condition, .params = {std::move(param)}}, BlockAction());
    };
    const EventId games = blocker(Condition::UrlCategory, {ParamType::Categories, kGames});
    const EventId plugIns = blocker(Condition::ActiveContent, {ParamType::ActiveContent, ContentFlag::kPlugIn});
    const EventId violence = blocker(Condition::Rating, {.type = ParamType::Rating, .message = "0\nv\n3\n"});
    rules.Initialize();
    engines.InitURLCat();
    engines.UpdateSiteURLList("site.example", "/games/", {kGames, 0});
    ASSERT_TRUE(rules.Journal().Reopen());

    EXPECT_EQ(VerdictAfter(Visit("/games/chess/a.html"), "/games/go"), games);
    EXPECT_EQ(VerdictAfter(Visit("/games/chess/a.html"), "/news"), kParsed);
    EXPECT_EQ(VerdictAfter(Visit("/a", "<embed src=a>"), "/a"), plugIns);
    EXPECT_EQ(VerdictAfter(Visit("/b", "<script>go()</script>"), "/b"), kParsed);
    EXPECT_EQ(VerdictAfter(Visit("/c", kViolentPage), "/c"), violence);
    rules.Journal().Merge();
    EXPECT_EQ(Count("ActiveURLs WHERE Path = '/a'") + Count("RatedURLs WHERE Path = '/c'"), 2);
}

}  // namespace
}  // namespace ql::test
