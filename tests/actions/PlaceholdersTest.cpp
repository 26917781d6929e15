#include "actions/Placeholders.h"

#include <gmock/gmock.h>

#include "actions/support/ActionRig.h"

namespace ql {
namespace {

class PlaceholdersTest : public testing::Test, protected ActionRig {
protected:
    ActionPacket packet = Match(nullptr);
    CPlaceholderExpander expander{packet, services.tables};
};

TEST_F(PlaceholdersTest, ExpandsKnownNamesOnce) {
    packet.titleId = texts.GetId("a\r\nb\x1B[2J\xC2\x85$(ClientIP)");
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"$(clientip):$(ClientPort) $(ClientName) $(ServerMAC)", "10.0.0.7:1234 pc7 02:00:00:00:00:AB"},
        {"$(RuleName)\n$(ServiceName) $(TotalServerBytes)", "Watch the web\nHTTP (World Wide Web) 3000000000"},
        {"$(StartTime)|$(EndTime)|$(Date)", "03/02/2001 , 04:05:06|03/02/2001 , 04:05:15|03/02/2001"},
        {"$(FullURL) $(URL)", "http://www.example.org/a/b /a/b"},
        {"$(Price) $() $(Client$(ServerIP)) $(ClientIP", "$(Price) $() $(Client203.0.113.9) $(ClientIP"},
        {"$(Title)", "a  b [2J $(ClientIP)"},
        {"$(LogFileID)$(ProxyName)$(UserName)$(DB)$(ActiveHtmlContent)", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(expander.Expand(text), expected);
}

TEST_F(PlaceholdersTest, FollowsProxiesContentChecksAndMarks) {
    packet.realServerId = servers.AddStation({.name = "real.example.org"});
    EXPECT_EQ(expander.Expand("$(ServerName) via $(ProxyName)"), "real.example.org via www.example.org");

    packet.contentFlags = 0x200;
    packet.contentDetail = 0x10200;
    EXPECT_EQ(expander.Expand("$(ActiveHtmlContent)|$(MailActiveContent)"), "Applet attempting to connect to port|");
    packet.contentFlags = 0x100;
    EXPECT_EQ(expander.Expand("$(ActiveHtmlContent)|$(MailActiveContent)"), "|HTML contains reference to applet");

    packet.record.logId = 1;
    EXPECT_EQ(expander.Expand("$(LogFileID)"), logs.GetPath(1));
    packet.matchedByDriver = true;
    EXPECT_EQ(expander.Expand("$(LogFileID)"), "");
    packet.hiddenContent = true;
    EXPECT_EQ(expander.Expand("$(LogFileID)"), "Hidden");
}

TEST_F(PlaceholdersTest, ASystemAlertNamesNoSession) {
    packet = ActionPacket::ForOutdatedContent(nullptr, "URL list", StartTime());
    packet.suffix = "\nfigures";
    EXPECT_EQ(expander.ExpandWrapped("$(DB) of $(EndTime)$(Title)$(URL)$(ServiceName)$(LogFileID)$(RuleName)"),
              "URL list of 03/02/2001 , 04:05:06\nfigures");
}

TEST_F(PlaceholdersTest, CapturedTextChoosesNoProgramHostOrPort) {
    for (const char* title : {"../sh", "..", "a/b"}) {
        packet.titleId = texts.GetId(title);
        EXPECT_FALSE(expander.ExpandProgramPath("/opt/hooks/$(Title)/run")) << title;
    }
    packet.titleId = texts.GetId("reboot");
    EXPECT_FALSE(expander.ExpandProgramPath("$(Title)"));
    EXPECT_EQ(expander.ExpandProgramPath("/opt/hooks/$(ServerPort)"), "/opt/hooks/80");

    for (const char* title : {"any", "0.0.0.0", "1.2.3.4 any", "70000"}) {
        packet.titleId = texts.GetId(title);
        EXPECT_THROW(expander.ExpandHost("$(Title)"), Error) << title;
        EXPECT_THROW(expander.ExpandPort("$(Title)"), Error) << title;
    }
    EXPECT_EQ(expander.ExpandHost("any"), std::nullopt);
    EXPECT_EQ(expander.ExpandHost("$(ClientIP)"), packet.clientIp);
    EXPECT_EQ(expander.ExpandPort("$(ServerPort)"), 80);
}

TEST_F(PlaceholdersTest, ACapturedValueStaysOneArgumentAndIsNoOption) {
    packet.titleId = texts.GetId("a b \"c\"");
    EXPECT_EQ(expander.ExpandArgumentsRefusingOptions("-v \"x $(Title)\" $(Title)"),
              (std::vector<std::string>{"-v", "x a b \"c\"", "a b \"c\""}));
    packet.titleId = texts.GetId("-oProxyCommand=sh");
    EXPECT_EQ(expander.ExpandArgumentsRefusingOptions("-v $(Title)"), std::nullopt);
    EXPECT_EQ(expander.ExpandArgumentsRefusingOptions("-v x$(Title)"),
              (std::vector<std::string>{"-v", "x-oProxyCommand=sh"}));
}

}  // namespace
}  // namespace ql
