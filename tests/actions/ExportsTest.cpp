#include <gmock/gmock.h>
#include <sched.h>
#include <unistd.h>

#include <climits>
#include <thread>

#include "actions/kinds/ActionTelemate.h"
#include "actions/kinds/ActionWebTrends.h"
#include "actions/support/ActionRig.h"
#include "platform/SystemLog.h"

namespace ql {
namespace {

class ExportsTest : public testing::Test, protected ActionRig {
protected:
    ExportsTest() {
        network.SetDefinition({.subnets = {{{10, 0, 0, 0}, {255, 0, 0, 0}}}});
        home.options.telemate.folder.Set(exports.Get());
        home.options.webTrends.folder.Set(exports.Get());
    }

    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(exports.Get()))
            names.push_back(entry.path().filename());
        std::ranges::sort(names);
        return names;
    }

    TempFolder exports;
    std::shared_ptr<Action> action = NewAction();
};

TEST_F(ExportsTest, WebTrendsRotatesByCountAndAtTheEnd) {
    home.options.webTrends.recordCount = 3;
    action->Add<ActionWebTrends>();
    Serve(std::vector(7, Match(action, "say \"hi\"\r\nid=firewall")));

    const std::string line =
        "id=firewall time=\"2001-02-03 04:05:06\" fw=" + LocalHostName().substr(0, 63) +
        " pri=6 proto=\"HTTP\" src=\"10.0.0.7\" exQZClientMAC=\"02:00:00:00:00:07\" SrcName=\"pc7\" "
        "DstIP=\"203.0.113.9\" exQZServerMAC=\"02:00:00:00:00:AB\" DstName=\"www.example.org\" "
        "exQZTitle=\"say 'hi'  id=firewall\" arg=\"/a/b\" Rule=\"Watch the web\" Duration=\"9\" sent=\"100\" "
        "rcvd=\"3000000000\" \r\n";
    EXPECT_THAT(Files(), testing::ElementsAre("WT1.log", "WT2.log", "WT3.log"));
    EXPECT_EQ(ReadText(exports / "WT2.log"), line + line + line);
    EXPECT_EQ(ReadText(exports / "WT3.log"), line);
}

TEST_F(ExportsTest, TelemateWritesOnlyWhatCrossesTheBoundary) {
    WriteText(exports / "Tm7.log", "");
    WriteText(exports / "Rn1.tmp", "left over");
    action->Add<ActionTelemate>();
    ActionPacket inside = Match(action);
    inside.serverIp = {192, 168, 0, 1};
    Serve({inside, Match(action)});

    const std::string opening = "pc7            10.0.0.7       2001020340506 ";
    EXPECT_EQ(ReadText(exports / "Tm8.log"), "left over1" + opening +
                                                 Format("%-6s%-16s%-16s%-15sU%-17s%-200s", "9", "100", "3000000000",
                                                        "203.0.113.9", "80", "http://www.example.org/a/b") +
                                                 "2" + opening +
                                                 Format("203.0.113.9    U1234 80   TCP   %-25s100", "Watch the"));
}

TEST_F(ExportsTest, AnOpenSessionHasLastedUntilItsAlertIsExported) {
    action->Add<ActionTelemate>();
    action->Add<ActionWebTrends>();
    ActionPacket open = Match(action);
    open.endTime = 0;
    Clock::Set(StartTime() + 42);
    Serve({open});

    EXPECT_THAT(ReadText(exports / "WT1.log"), testing::HasSubstr(" Duration=\"42\" sent="));
    EXPECT_THAT(ReadText(exports / "Tm1.log"), testing::HasSubstr("2001020340506 42    100      "));
}

TEST_F(ExportsTest, WebTrendsNamesAHostOfTheLongestName) {
    const std::string host(HOST_NAME_MAX, 'h');
    action->Add<ActionWebTrends>();
    bool named = false;
    std::thread([&] {
        // The namespace is this thread's, and those that it starts.
        named = unshare(CLONE_NEWUTS) == 0 && sethostname(host.data(), host.size()) == 0;
        if (named) Serve({Match(action)});
    }).join();
    if (!named) GTEST_SKIP() << "this user may not name a host of its own";
    EXPECT_THAT(ReadText(exports / "WT1.log"), testing::HasSubstr(" fw=" + host.substr(0, 63) + " pri=6 "));
}

TEST_F(ExportsTest, EachExportRunsOnItsOwnTimer) {
    home.options.telemate.timeout = 0;
    home.options.webTrends.timeout = 1;
    action->Add<ActionTelemate>();
    action->Add<ActionWebTrends>();
    executer.Start();
    executer.AddAction(Match(action));
    ASSERT_TRUE(Eventually([&] { return executer.Backlog() == 0; }));
    Clock::Advance(61s);
    executer.AddAction({});  // wakes the thread
    EXPECT_TRUE(Eventually([&] { return Files() == std::vector<std::string>{"Rn1.tmp", "WT1.log"}; }));
    executer.Stop();
}

TEST_F(ExportsTest, AReloadedActionTakesOverTheFile) {
    action->Add<ActionWebTrends>();
    executer.Start();
    executer.AddAction(Match(action));
    ASSERT_TRUE(Eventually([&] { return executer.Backlog() == 0; }));
    const auto reloaded = std::make_shared<Action>(action->Clone());
    actions.Add(reloaded);
    Serve({Match(reloaded)});
    EXPECT_THAT(Files(), testing::ElementsAre("WT1.log", "WT2.log"));
}

TEST_F(ExportsTest, WithoutAFolderNothingIsExported) {
    home.options.webTrends.folder.Set("");
    action->Add<ActionWebTrends>();
    Serve({Match(action)});
    EXPECT_THAT(home.TraceText(), testing::HasSubstr("No folder is set for WebTrend export"));
}

}  // namespace
}  // namespace ql
