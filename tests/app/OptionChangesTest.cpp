#include "app/OptionChanges.h"

#include <gmock/gmock.h>

#include "app/support/TestApp.h"

namespace ql {
namespace {

using testing::ElementsAre;

constexpr Subnet kTen{{10, 0, 0, 0}, {255, 0, 0, 0}};
constexpr Subnet kDocs{{198, 51, 100, 0}, {255, 255, 255, 0}};

/// Answers as told, and notes what it was asked.
struct Answers final : ChangeQuestions {
    bool ConfirmClear() override {
        asked.push_back("clear");
        return clear;
    }
    bool ConfirmRestart() override {
        asked.push_back("restart");
        return restart;
    }
    bool clear = true;
    bool restart = true;
    std::vector<std::string> asked;
};

class OptionChangesTest : public testing::Test, protected TestApp {
protected:
    OptionChangesTest() { Start(); }
    void TearDown() override { app.reset(); }

    NetworkDefinition Live() { return app->Data().network.Definition(); }
    size_t Logs() { return app->Data().logs.ListLogs().size(); }
};

TEST(NetworkChange, TheSameSubnetsInAnyOrderAreTheSameNetwork) {
    const NetworkDefinition live{.subnets = {kTen, kDocs}};
    EXPECT_TRUE(IsSameNetwork(live, {.subnets = {kDocs, kTen}}));
    EXPECT_TRUE(IsSameNetwork(live, {.subnets = {kDocs, kTen, kDocs}}));
    EXPECT_FALSE(IsSameNetwork(live, {.subnets = {kTen}}));
    EXPECT_FALSE(IsSameNetwork(live, {.subnets = {kTen, kDocs}, .dynamicIpAssignment = true}));
}

TEST_F(OptionChangesTest, DecliningTheClearStillAsksForTheRestart) {
    Replay(WebPage("/a"));
    OptionChanges changes;
    changes.Raise(ChangeLevel::Restart);
    changes.SetNetwork({.subnets = {kDocs}});

    // While stopped nobody is asked to restart; the options are read again all the same.
    Answers declining;
    declining.clear = false;
    ChangeWork work = PlanChanges(*app, changes, declining);
    EXPECT_THAT(declining.asked, ElementsAre("clear"));
    EXPECT_TRUE(work.rereadOptions);
    EXPECT_FALSE(work.install || work.restart);
    CarryOut(*app, work);
    EXPECT_TRUE(Live().subnets.empty());
    EXPECT_EQ(Logs(), 1U);

    // A capture that never ends by itself keeps tracing on.
    CRegProfile(home.SettingsFile()).WriteString("Driver", "Adapters", "lo");
    Start();
    app->GetTracing().StartTracing();
    app->GetTracing().Pause();
    declining.asked.clear();
    work = PlanChanges(*app, changes, declining);
    EXPECT_THAT(declining.asked, ElementsAre("clear", "restart"));
    ASSERT_TRUE(work.restart);
    CarryOut(*app, work);
    EXPECT_EQ(app->GetTracing().State(), TracingState::Paused);
    EXPECT_EQ(Logs(), 1U);
}

TEST_F(OptionChangesTest, ANewNetworkClearsTheDataAndIsInForceAndSaved) {
    Replay(WebPage("/a"));
    const int32_t workspaceId = app->GetOptions().workspaceId;
    OptionChanges changes;
    changes.SetNetwork({.subnets = {kTen}});
    changes.SetNetwork({.subnets = {kDocs, kTen}, .dynamicIpAssignment = true});
    Answers answers;
    CarryOut(*app, PlanChanges(*app, changes, answers));

    EXPECT_THAT(answers.asked, ElementsAre("clear"));
    EXPECT_EQ(Logs(), 0U);
    EXPECT_EQ(app->Data().clients.Count(), 0U);
    EXPECT_THAT(Live().subnets, ElementsAre(kDocs, kTen));
    EXPECT_TRUE(Live().dynamicIpAssignment);
    EXPECT_GT(app->GetOptions().workspaceId, workspaceId);

    // The first new station is filed under the new network: inside, with dynamic addresses, it is known by its MAC.
    Replay(WebPage("/b"));
    const test::Host client = test::At("10.0.0.1");
    const StationId station = app->Data().clients.FindStation(client.address, client.mac);
    ASSERT_NE(station, kNoStation);
    EXPECT_EQ(app->Data().clients.FindStation(Ipv4Address{10, 0, 0, 77}, client.mac), station);

    Start();
    EXPECT_THAT(Live().subnets, ElementsAre(kDocs, kTen));
    EXPECT_TRUE(Live().dynamicIpAssignment);
}

TEST_F(OptionChangesTest, WithoutStationsOrWithTheSameSetNothingIsAsked) {
    OptionChanges changes;
    changes.SetNetwork({.subnets = {kTen, kDocs}});
    Answers answers;
    CarryOut(*app, PlanChanges(*app, changes, answers));
    EXPECT_THAT(Live().subnets, ElementsAre(kTen, kDocs));

    // Reordered rows cost no data.
    Replay(WebPage("/a"));
    OptionChanges reordered;
    reordered.SetNetwork({.subnets = {kDocs, kTen}});
    const ChangeWork work = PlanChanges(*app, reordered, answers);
    EXPECT_FALSE(work.install);
    CarryOut(*app, work);
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_EQ(Logs(), 1U);
}

TEST_F(OptionChangesTest, NothingRaisedIsNothingToDo) {
    Answers answers;
    const ChangeWork work = PlanChanges(*app, OptionChanges(), answers);
    EXPECT_FALSE(work.rereadOptions || work.install || work.restart);
}

}  // namespace
}  // namespace ql
