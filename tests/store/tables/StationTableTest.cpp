#include "store/tables/StationTable.h"

#include <gtest/gtest.h>

#include <map>

#include "core/RecordChain.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "store/ViolationSink.h"
#include "store/statistics/DumpReader.h"
#include "support/TestHome.h"

namespace ql {
namespace {

constexpr Subnet kOurSubnet{{198, 51, 100, 0}, {255, 255, 255, 0}};
constexpr size_t kHttp = 3;
constexpr size_t kBlockOffset = 2344;

constexpr MacAddress Mac(uint8_t last) {
    return {{2, 0, 0, 0, 0, last}};
}

class Stations : public testing::Test, public ViolationSink {
protected:
    void OnNewViolation(const SecViolRecord& record) override {
        table.GetNameById(record.sourceStation);  // would hang under the table's lock
        violations.push_back(ViolationKind{record.kind});
    }

    StationId Add(Ipv4Address ip, MacAddress mac = Mac(1), double amount = 100,
                  SessionType category = SessionType::Http) {
        return table.AddStation({.ip = ip, .mac = mac, .category = category, .amount = amount},
                                StationCheck::RoutersAndSpoofing);
    }

    std::vector<StationId> DrainLookups() {
        std::vector<StationId> ids;
        while (const auto lookup = table.TakeLookup()) ids.push_back(lookup->id);
        return ids;
    }

    TestHome home;
    CMyNetwork network{home.settings};
    CStationTable table{StationSide::Client, network, home.options, home.notices};
    std::vector<ViolationKind> violations;
};

TEST_F(Stations, IdsFollowTheBucketAndAreNeverReused) {
    EXPECT_EQ(Add({10, 0, 0, 5}), 0x050001);
    EXPECT_EQ(Add({10, 0, 0, 133}), 0x050002);
    EXPECT_EQ(Add({10, 0, 0, 5}, Mac(9)), 0x050001);
    EXPECT_EQ(Add({10, 0, 0, 255}, kBroadcastMac), 0x7F0001);
    EXPECT_EQ(Add({10, 9, 9, 255}, kBroadcastMac), 0x7F0001);
    EXPECT_EQ(table.GetNameById(0x7F0001), "BROADCAST");
    EXPECT_EQ(table.AddStation({.name = "ab"}), 0x830001);
    EXPECT_EQ(table.AddStation({.name = "AB"}), 0x830001);
    EXPECT_EQ(Add({}), kNoStation);

    EXPECT_TRUE(table.DeleteStation(0x050002));
    ASSERT_TRUE(table.Load(table.Save()));
    for (const StationId unknown : {0x050002, 0xFF0000, 0, -1}) EXPECT_EQ(table.GetNameById(unknown), "???");
    EXPECT_EQ(Add({10, 0, 0, 133}), 0x050003);
    EXPECT_EQ(table.AddStation({.name = "aB"}), 0x830001);
}

TEST_F(Stations, AFullBucketRefusesNewStations) {
    for (uint32_t i = 1; i <= 0xFFFF; ++i)
        ASSERT_EQ(Add(Ipv4Address::FromHostOrder(i << 8 | 5)), StationId(0x050000 + i));
    EXPECT_EQ(Add({200, 0, 0, 5}), kNoStation);
    EXPECT_EQ(Add({200, 0, 0, 6}), 0x060001);
}

TEST_F(Stations, CountsExactlyAndAnnouncesEachCategoryOnce) {
    const Ipv4Address ip{10, 0, 0, 1};
    const StationId id = Add(ip, Mac(1), 500, SessionType{12});
    EXPECT_TRUE(home.notices.Of<notice::NewStation>().empty());
    Add(ip, Mac(1), 4e9);
    Add(ip, Mac(1), 60);
    Add(ip, Mac(1), 7, SessionType::Other);
    EXPECT_EQ(table.GetRow(id)->traffic.amounts, (TrafficAmounts{0, 0, 0, 4e9 + 60, 0, 0, 0, 0, 7, 0}));
    EXPECT_EQ(table.GetTotals(), (TrafficAmounts{0, 0, 0, 4e9 + 60, 0, -1, -1, 0, 7, 0}));

    table.ResetCounters();
    Add(ip);
    EXPECT_EQ(table.GetStationSums().amounts[kHttp], 100);
    EXPECT_EQ(home.notices.Of<notice::NewStation>().size(), 1U);
}

TEST_F(Stations, AWindowGetsOnlyWhatChanged) {
    const StationId first = Add({10, 0, 0, 1});
    const StationId second = Add({10, 0, 0, 2});
    auto changes = table.ChangesSince(0);
    EXPECT_TRUE(changes.whole && changes.rows.size() == 2);

    table.SetName(second, "printer");
    changes = table.ChangesSince(changes.revision);
    ASSERT_TRUE(!changes.whole && changes.rows.size() == 1);
    EXPECT_EQ(changes.rows[0].station.name, "printer");

    table.DeleteStation(first);
    changes = table.ChangesSince(changes.revision);
    EXPECT_TRUE(changes.whole && changes.rows.size() == 1);
}

TEST_F(Stations, AChangedNetworkLosesNoStation) {
    const StationId inside = Add({198, 51, 100, 7}, Mac(40));
    const StationId outside = Add({200, 1, 1, 7}, Mac(1));
    network.SetDefinition({.subnets = {kOurSubnet}, .dynamicIpAssignment = true});
    EXPECT_EQ(Add({198, 51, 100, 99}, Mac(40)), inside);
    EXPECT_EQ(Add({200, 1, 1, 7}, Mac(2)), outside);
    EXPECT_EQ(Add({198, 51, 100, 7}, Mac(41)), 0x290001);
    EXPECT_EQ(table.FindByIP({198, 51, 100, 7}, "name"), kNoStation);

    network.SetDefinition({.subnets = {kOurSubnet}, .includeExternalClients = false});
    EXPECT_EQ(Add({198, 51, 100, 7}, Mac(40)), inside);
    EXPECT_EQ(Add({200, 1, 1, 7}), kNoStation);
    EXPECT_FALSE(table.IsStationIncluded(outside));
}

TEST_F(Stations, ReportsSpoofingOnlyWithinADefinedNetwork) {
    table.ReportSpoofingTo(*this);
    const MacAddress router = Mac(250);
    for (const uint8_t last : {1, 2, 3}) Add({200, 1, 1, last}, router);
    EXPECT_TRUE(violations.empty() && table.GetRouters().empty());

    network.SetDefinition({.subnets = {kOurSubnet}});
    Add({200, 1, 1, 1}, router);
    Add({198, 51, 100, 1}, router);
    Add({198, 51, 100, 2}, router);
    for (const uint8_t last : {3, 4}) {
        Add({198, 51, 100, 3}, Mac(last));
        Add({10, 0, 0, 3}, Mac(last));
    }
    table.SetRouterFlag(router, true);
    Add({198, 51, 100, 2}, router);
    EXPECT_EQ(violations, (std::vector{ViolationKind::IpSpoofing, ViolationKind::MacSpoofing}));
}

TEST_F(Stations, TheLookupQueueSurvivesASaveAndKeepsSniffedNames) {
    const StationId idle = Add({150, 1, 2, 1}, Mac(1), 0);
    const StationId busy = Add({150, 1, 2, 2});
    const StationId sniffed = Add({150, 1, 2, 3});
    const StationId classA = Add({20, 1, 2, 3});
    EXPECT_EQ(table.FindByIP({150, 1, 2, 3}, "www.Example.com"), sniffed);
    ASSERT_TRUE(table.Load(table.Save()));
    EXPECT_EQ(DrainLookups(), (std::vector{busy, idle}));
    EXPECT_TRUE(table.GetStation(classA)->resolved);

    table.FindByIP({150, 1, 2, 2}, "notexample.com");
    EXPECT_FALSE(table.FinishLookup(busy, "late.example.com"));
    EXPECT_EQ(table.FindByDomain("example.com"), (std::vector<Ipv4Address>{{150, 1, 2, 3}}));

    table.RequeueLookup(idle);
    table.SetName(sniffed, "");
    EXPECT_EQ(table.GetNameById(sniffed), "150.1.2.3");
    EXPECT_EQ(DrainLookups(), (std::vector{sniffed, idle}));
}

TEST_F(Stations, TheFileHasTheStoredLayoutAndDamageIsRefused) {
    network.SetDefinition({.subnets = {kOurSubnet}});
    Add({200, 1, 1, 5});
    Add({10, 0, 0, 5}, Mac(2));
    const ByteBuffer file = table.Save();
    ByteReader in(file);
    EXPECT_EQ(in.TerminatedText(), "QZDNSTable");
    in.Seek(2328);
    EXPECT_EQ((in.Read<std::array<int32_t, 5>>()), (std::array{172 + 69, 69, 344, 344, 0x050001}));
    in.Seek(kBlockOffset + 79 + 4 * kHttp);
    EXPECT_EQ(in.Read<float>(), 100);
    in.Seek(kBlockOffset + 344);
    EXPECT_EQ((in.Read<std::array<int32_t, 2>>()), (std::array{5, 0x050002}));
    ChainIndex chain;
    ASSERT_TRUE(chain.Load(in) && in.AtEnd());
    int32_t entry = chain.First();
    EXPECT_EQ(chain.GetNext(entry), 172) << "the inside station comes first";

    const std::pair<size_t, int32_t> damages[] = {{11, 2},
                                                  {2328, 9999},
                                                  {2340, INT32_MAX},
                                                  {kBlockOffset, 0x050002},
                                                  {kBlockOffset + 167, 69},
                                                  {kBlockOffset + 344, 256},
                                                  {kBlockOffset + 344 + 24, 344}};
    for (const auto& [at, value] : damages) {
        ByteBuffer bad = file;
        ByteWriter(bad).Patch(at, value);
        EXPECT_FALSE(table.Load(bad)) << at;
    }
    EXPECT_NE(home.TraceText().find("Station table(0) corrupted: first 9999"), std::string::npos);
    EXPECT_EQ(table.Save(), file);
}

TEST_F(Stations, ADamagedFileYieldsTheStationsBeforeTheDamageAndNoIdTwice) {
    const StationId first = Add({10, 0, 0, 5});
    const StationId second = Add({10, 0, 0, 6});
    const ByteBuffer file = table.Save();
    // The chain of bucket 6 is the last; cut it after its bucket and counter.
    ByteReader in(file);
    in.Seek(kBlockOffset + 344);
    ASSERT_EQ((in.Read<std::array<int32_t, 2>>()), (std::array{5, first}));
    ChainIndex chain;
    ASSERT_TRUE(chain.Load(in));
    const ByteView cut = ByteView(file).first(in.Position() + 8 + 2);

    CStationTable loaded{StationSide::Client, network, home.options, home.notices};
    EXPECT_FALSE(loaded.Load(cut));
    EXPECT_EQ(loaded.Count(), 0U) << "a failed load changes nothing";
    loaded.Salvage();
    EXPECT_EQ(loaded.Kept().count, 1U);
    EXPECT_EQ(loaded.GetNameById(first), "10.0.0.5");
    EXPECT_EQ(loaded.GetNameById(second), "???");
    EXPECT_EQ(loaded.GetStationSums().amounts[kHttp], 100) << "only the kept station counts";
    EXPECT_NE(loaded.AddStation({.ip = {10, 0, 0, 134}, .mac = Mac(3), .category = SessionType::Http, .amount = 5}),
              second)
        << "another station must never take the id that the trees hold for the lost one";

    CStationTable again{StationSide::Client, network, home.options, home.notices};
    ASSERT_TRUE(again.Load(loaded.Save()));
    EXPECT_EQ(again.Count(), 2U);
}

TEST_F(Stations, ReadsVersionThreeAndStillFindsItsStationsAfterASave) {
    ByteBuffer file;
    ByteWriter out(file);
    out.TerminatedText("QZDNSTable");
    out.U32LE(3);
    out.Zeros(36 + 4 + 2189 + 72);
    for (const int32_t field : {69, 69, 164, 164, 0xC80001}) out.I32LE(field);
    out.PaddedText("10.0.0.200", 65);
    out.Write(Ipv4Address{10, 0, 0, 200});
    out.Write(Mac(1));
    out.Write(std::array<float, 9>{0, 0, 0, 50});
    out.Zeros(36 + 4);
    for (const int32_t link : {-1, -1}) out.I32LE(link);
    out.U8(0);
    for (const int32_t field : {200, 0xC80001, 1, 12, 0, 0, 0, -1, -1}) out.I32LE(field);

    ASSERT_TRUE(table.Load(file));
    ASSERT_TRUE(table.Load(table.Save()));
    EXPECT_EQ(Add({10, 0, 0, 200}), 0xC80001);
    EXPECT_EQ(table.GetStationSums().amounts[kHttp], 150);
    EXPECT_EQ(DrainLookups(), std::vector{0xC80001});
}

}  // namespace
}  // namespace ql

namespace ql {
namespace {

struct FrameRows {
    std::vector<DumpType> types;
    std::map<std::pair<StationId, int>, TrafficRecord> traffic;  ///< by station and protocol
};

FrameRows ReadFrame(const DumpBatch& batch) {
    FrameRows rows;
    for (const DumpBatchView& view : ParseDump(batch.Bytes()).batches) {
        for (const DumpRecord& record : view.records) {
            rows.types.push_back(record.type);
            if (const auto traffic = PayloadAs<TrafficRecord>(record))
                rows.traffic[{traffic->id, traffic->protocol}] = *traffic;
        }
    }
    return rows;
}

FrameRows WriteFrame(CStationTable& table, bool otherProtocols = false) {
    DumpBatch batch;
    batch.Add(DumpType::Time, FillTimeRecord(1000, 12));
    table.WriteFrame(batch, 1000, otherProtocols);
    return ReadFrame(batch);
}

TEST_F(Stations, FramesFoldSmallStationsOfAWideTableIntoTheRowOfTheOthers) {
    // Twenty-one buckets in use, by the last byte of the address.
    for (uint8_t bucket = 1; bucket <= 19; ++bucket) Add({10, 0, 0, bucket}, Mac(bucket), 10);
    const StationId exactly = Add({10, 0, 0, 20}, Mac(20), 4096);
    const StationId above = Add({10, 0, 0, 21}, Mac(21), 4097);
    Add({10, 0, 0, 22}, Mac(22), 0.09, SessionType::Telnet);
    Add({10, 0, 0, 23}, Mac(23), 5000, SessionType::Other);

    const FrameRows frame = WriteFrame(table);
    EXPECT_FALSE(frame.traffic.contains({exactly, 6}));
    EXPECT_EQ(frame.traffic.at({above, 6}).value, 4097);
    EXPECT_EQ(frame.traffic.at({above, 6}).continuity, 0) << "a new station has no earlier value";
    EXPECT_EQ(frame.traffic.at({kOtherStationsRow, 6}).value, 19 * 10 + 4096);
    EXPECT_FALSE(frame.traffic.contains({kOtherStationsRow, 14})) << "0.09 is no traffic";
    EXPECT_EQ(std::ranges::count_if(frame.traffic, [](const auto& row) { return row.first.second == 16; }), 0)
        << "the Other protocol stays out unless the option asks for it";
    EXPECT_EQ(std::ranges::count(frame.types, DumpType::ClientStation), 23);
    EXPECT_EQ(frame.types[1], DumpType::AllClientsFollow);
    EXPECT_EQ(frame.types[2], DumpType::StationCountersReset);

    // The next frame names nobody again, and an unchanged total is continuous.
    Add({10, 0, 0, 24}, Mac(24), 8000);
    const FrameRows next = WriteFrame(table, true);
    EXPECT_EQ(std::ranges::count(next.types, DumpType::ClientStation), 1);
    EXPECT_EQ(std::ranges::count(next.types, DumpType::StationCountersReset), 0);
    EXPECT_EQ(next.traffic.at({above, 6}).continuity, 1);
    EXPECT_EQ(next.traffic.at({above + 0, 6}).value, 4097);

    table.ResetCounters();
    EXPECT_EQ(std::ranges::count(WriteFrame(table).types, DumpType::StationCountersReset), 1);
}

}  // namespace
}  // namespace ql
