#include "app/stations/StationEdits.h"

#include <gmock/gmock.h>

#include "app/support/TestApp.h"
#include "app/workspace/WorkspaceFiles.h"
#include "store/log/SessionFile.h"

namespace ql {
namespace {

using testing::ElementsAre;

const MacAddress kMacA{{0x02, 0, 0, 0, 0, 0x0A}};
const MacAddress kMacB{{0x02, 0, 0, 0, 0, 0x0B}};
const MacAddress kMacNew{{0x02, 0, 0, 0, 0, 0x99}};

class StationEditsTest : public testing::Test {
protected:
    StationEditsTest() {
        // Inside stations under dynamic addresses are known by their MAC.
        EXPECT_TRUE(Data().network.SetDefinition(
            {.subnets = {{Ipv4Address(10, 0, 0, 0), Ipv4Address(255, 0, 0, 0)}}, .dynamicIpAssignment = true}));
    }
    WorkspaceData& Data() { return app->Data(); }
    StationId Client(Ipv4Address ip, MacAddress mac) { return Data().clients.AddStation({.ip = ip, .mac = mac}); }
    /// A finished session of the client, under the server of that name.
    void Session(StationId client, const std::string& server) {
        SessionFile file(Data().logs);
        ASSERT_TRUE(file.Create());
        file.AddRecord(LogRecordType::ClientData, AsBytes("data"));
        const LogId log = file.GetId();
        ASSERT_TRUE(file.Close());
        const auto time = static_cast<int32_t>(Clock::Now() - 60);
        const EventRecord session{.sessionType = SessionType::Ftp,
                                  .client = client,
                                  .server = Data().servers.AddStation({.name = server}),
                                  .startTime = time,
                                  .eventId = 6,
                                  .lastTime = time,
                                  .logId = log};
        Data().trees.AddToDBQueue(false, session, TreeFlag::kEnded);
        Data().trees.Flush();
    }
    std::vector<std::string> LoggedClients() {
        std::vector<std::string> names;
        for (const NodeId leaf : Data().trees.Sessions().ListLeaves(kRootNode, SessionsOrdering::kClients)) {
            names.push_back(Data().clients.GetNameById(Data().trees.Sessions().GetLeafRecord(leaf)->client));
        }
        return names;
    }

    TestApp rig;
    CKTAApp* app = &rig.Start();
};

TEST_F(StationEditsTest, AStationKnownByMacIsRefusedBadMacsAndLosesAllItsNodesOnAChange) {
    const Ipv4Address ip(10, 0, 0, 5);
    const StationId moved = Client(ip, kMacA);
    Data().clients.SetName(moved, "desk");
    Client(Ipv4Address(10, 0, 0, 6), kMacB);
    Session(moved, "ftp.one");
    Session(moved, "ftp.two");
    Session(Data().clients.FindStation(Ipv4Address(10, 0, 0, 6), kMacB), "ftp.one");
    ASSERT_EQ(LoggedClients().size(), 3U);

    const MacChangeSubject subject = DescribeForMacChange(Data(), ip, kMacA);
    ASSERT_TRUE(subject.IsKnown());
    EXPECT_TRUE(subject.ErasesData());
    EXPECT_EQ(subject.texts.ip, "Dynamic");
    const std::pair<MacAddress, MacChangeRefusal> refused[] = {
        {kMacA, MacChangeRefusal::Unchanged},
        {MacAddress{}, MacChangeRefusal::Zero},
        {kBroadcastMac, MacChangeRefusal::Broadcast},
        {kMacB, MacChangeRefusal::TakenByOther},
    };
    for (const auto& [mac, refusal] : refused) {
        EXPECT_EQ(ChangeStationMac(Data(), subject, mac).refusal, refusal) << mac.ToString();
        EXPECT_EQ(LoggedClients().size(), 3U) << "nothing is erased for " << mac.ToString();
    }

    const MacChangeOutcome outcome = ChangeStationMac(Data(), subject, kMacNew);
    EXPECT_EQ(outcome.refusal, MacChangeRefusal::None);
    EXPECT_EQ(outcome.deletedSessions, 2U);
    EXPECT_THAT(LoggedClients(), ElementsAre("02:00:00:00:00:0B")) << "shown by its MAC";
    const StationId made = Data().clients.FindStation(ip, kMacNew);
    ASSERT_NE(made, kNoStation);
    EXPECT_EQ(Data().clients.GetNameById(made), "desk");
    EXPECT_EQ(Data().clients.FindStation(ip, kMacA), kNoStation);
}

TEST_F(StationEditsTest, AViewedWorkspaceRefusesEveryEdit) {
    const StationId station = Client(Ipv4Address(192, 0, 2, 5), kMacA);
    const Path copy = rig.folder.Get() / "copy";
    ASSERT_TRUE(SaveWorkspaceAs(Data(), copy, {}));
    TestApp viewer;
    CKTAApp& viewing = viewer.Start({.viewedFolder = copy});
    const MacChangeSubject subject = DescribeForMacChange(viewing.Data(), Ipv4Address(192, 0, 2, 5), kMacA);
    EXPECT_EQ(CheckMacChange(viewing.Data(), subject, kMacNew), MacChangeRefusal::ViewedWorkspace);
    const std::optional<NicknameSubject> named = DescribeForNickname(viewing.Data(), StationSide::Client, station);
    ASSERT_TRUE(named);
    EXPECT_FALSE(SetStationNickname(viewing.Data(), *named, "renamed"));
    EXPECT_NE(viewing.Data().clients.GetNameById(station), "renamed");
    EXPECT_TRUE(ApplyRouters(viewing.Data(), {}, true).has_value());
}

TEST_F(StationEditsTest, ANicknameReachesBothTablesAndAnEmptyOneBringsBackTheAddress) {
    const Ipv4Address ip(192, 0, 2, 7);
    const StationId client = Client(ip, kMacA);
    const StationId server = Data().servers.AddStation({.ip = ip, .mac = kMacA});
    const std::optional<NicknameSubject> subject = DescribeForNickname(Data(), StationSide::Client, client);
    ASSERT_TRUE(subject);
    EXPECT_EQ(subject->texts.mac, "External site");
    EXPECT_EQ(subject->nickname, "");

    ASSERT_TRUE(SetStationNickname(Data(), *subject, "printer"));
    EXPECT_EQ(Data().clients.GetNameById(client), "printer");
    EXPECT_EQ(Data().servers.GetNameById(server), "printer");
    ASSERT_TRUE(SetStationNickname(Data(), *subject, ""));
    EXPECT_EQ(Data().clients.GetNameById(client), "192.0.2.7");
    EXPECT_EQ(Data().servers.GetNameById(server), "192.0.2.7");
}

TEST_F(StationEditsTest, CheckRouterNamesARouterByTheFirstInsideStationOfItsMacInEitherTable) {
    const MacAddress both{{0x02, 0, 0, 0, 0x02, 0x01}};
    const MacAddress own{{0x02, 0, 0, 0, 0x02, 0x02}};
    Data().clients.AddRouter(both, Ipv4Address(198, 51, 100, 1), false);
    Data().servers.AddRouter(both, Ipv4Address(198, 51, 100, 1), false);
    Data().clients.AddRouter(own, Ipv4Address(198, 51, 100, 2), false);
    // An outside site seen through the router carries its MAC too.
    Data().servers.AddStation({.ip = Ipv4Address(203, 0, 113, 5), .mac = both});
    const StationId gateway = Data().servers.AddStation({.ip = Ipv4Address(10, 0, 0, 9), .mac = both});
    Data().servers.AddStation({.ip = Ipv4Address(10, 0, 0, 10), .mac = both});
    const StationId printer = Client(Ipv4Address(10, 0, 0, 3), own);

    const std::vector<RouterRow> rows = ListRouters(Data());
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].mac, both);
    EXPECT_EQ(rows[0].table, StationSide::Server);
    EXPECT_EQ(rows[0].station, gateway);
    EXPECT_EQ(rows[1].table, StationSide::Client);
    EXPECT_EQ(rows[1].station, printer);
}

TEST_F(StationEditsTest, CheckRouterKeepsTheSlotsOwnAddressAndReportsAFullTable) {
    const MacAddress router{{0x02, 0, 0, 0, 0x01, 0x01}};
    Data().clients.AddRouter(router, Ipv4Address(198, 51, 100, 1), false);
    // Some station has the router's MAC with another address.
    Data().clients.AddStation({.ip = Ipv4Address(10, 0, 0, 1), .mac = router});
    std::vector<RouterRow> rows = ListRouters(Data());
    ASSERT_EQ(rows.size(), 1U);
    rows[0].removed = true;
    EXPECT_FALSE(ApplyRouters(Data(), rows, false));
    for (const CStationTable* table : {&Data().clients, &Data().servers}) {
        const std::vector<RouterEntry> slots = table->GetRouters();
        ASSERT_EQ(slots.size(), 1U);
        EXPECT_EQ(slots[0].ip, Ipv4Address(198, 51, 100, 1));
        EXPECT_EQ(slots[0].removed, 1);
    }

    std::vector<RouterRow> many;
    for (int i = 0; i < 250; ++i) {
        many.push_back(
            {.mac = MacAddress{{0x02, 0, 0, 0, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)}}, .isNew = true});
    }
    const std::optional<std::string> failure = ApplyRouters(Data(), many, true);
    ASSERT_TRUE(failure);
    EXPECT_THAT(*failure, testing::HasSubstr("full"));
    EXPECT_EQ(Data().clients.GetRouters().size(), 199U);
}

}  // namespace
}  // namespace ql
