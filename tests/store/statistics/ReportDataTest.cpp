#include "store/statistics/ReportData.h"

#include <gtest/gtest.h>

#include "platform/support/TempFolder.h"
#include "store/statistics/StatDatabase.h"

namespace ql {
namespace {

TrafficRecord Traffic(TrafficRowKind kind, int32_t id, uint8_t protocol, float value) {
    return {.continuity = 1, .time = 0, .kind = kind, .id = id, .protocol = protocol, .value = value, .spare = 0};
}

void Load(StatDatabase& database, const DumpBatch& batch) {
    const ByteBuffer bytes = ToBuffer(batch.Bytes());
    database.LoadFrame(ParseDump(bytes).batches.front());
}

/// Two frames: the client 10.0.0.1, named alpha, grows by 100 and then 150 on HTTP and by 40 on FTP; the id -1 row
/// of the small clients by 5; the servers' side repeats the traffic, which a report by protocol must not count again.
class UsageReports : public testing::Test {
protected:
    UsageReports() {
        StatDatabase database(file);
        for (const auto& [time, http, ftp] : {std::tuple{1000u, 100.f, 0.f}, std::tuple{1600u, 250.f, 40.f}}) {
            DumpBatch frame;
            frame.Add(DumpType::Time, FillTimeRecord(time, 12));
            TextRecord name{.id = 6, .text = "HTTP"};
            frame.Add(DumpType::ProtocolName, name);
            name = {.id = 4, .text = "FTP"};
            frame.Add(DumpType::ProtocolName, name);
            frame.Add(DumpType::ClientStation,
                      StationRecord{.id = 7, .ip = *Ipv4Address::Parse("10.0.0.1"), .mac = {}, .name = "alpha"});
            frame.Add(DumpType::ServerStation,
                      StationRecord{.id = 9, .ip = *Ipv4Address::Parse("10.0.0.80"), .mac = {}, .name = ""});
            frame.Add(DumpType::TrafficValue, Traffic(TrafficRowKind::Client, 7, 6, http));
            if (ftp > 0) frame.Add(DumpType::TrafficValue, Traffic(TrafficRowKind::Client, 7, 4, ftp));
            frame.Add(DumpType::TrafficValue, Traffic(TrafficRowKind::Client, kOtherStationsRow, 6, time / 200.f));
            frame.Add(DumpType::TrafficValue, Traffic(TrafficRowKind::Server, 9, 6, http));
            Load(database, frame);
        }
    }

    TempFolder folder;
    Path file = folder / "StatDB.mdb";
};

TEST_F(UsageReports, CountGrowthPerFrameByEachKey) {
    struct Case {
        UsageBy by;
        std::vector<std::pair<std::string, std::vector<double>>> series;
    };
    for (const Case& test : {Case{UsageBy::Protocol, {{"HTTP", {105, 153}}, {"FTP", {0, 40}}}},
                             Case{UsageBy::Client, {{"alpha", {100, 190}}, {"Other stations", {5, 3}}}},
                             Case{UsageBy::Server, {{"10.0.0.80", {100, 150}}}}, Case{UsageBy::User, {}}}) {
        const UsageReport report = ReadUsageOverTime(file, test.by);
        EXPECT_EQ(report.frames, (std::vector<uint32_t>{1000, 1600}));
        std::vector<std::pair<std::string, std::vector<double>>> series;
        for (const UsageSeries& row : report.series) series.emplace_back(row.name, row.growth);
        EXPECT_EQ(series, test.series) << static_cast<int>(test.by);
    }
}

TEST(SnapshotReports, NameTheStationsEventsAndTextsOfEachRow) {
    TempFolder folder;
    const Path target = folder / "Snap.mdb";
    DumpBatch batch;
    batch.AddPath(target.string());
    batch.Add(DumpType::ClientStation,
              StationRecord{.id = 3, .ip = *Ipv4Address::Parse("10.9.0.3"), .mac = {}, .name = "<b>pc</b>"});
    batch.Add(DumpType::ServerStation,
              StationRecord{.id = 4, .ip = *Ipv4Address::Parse("10.9.0.2"), .mac = {}, .name = ""});
    batch.Add(DumpType::EventName, EventNameRecord{.id = 500, .type = 1, .name = "Watch"});
    batch.Add(DumpType::MiscText, TextRecord{.id = 12, .text = "http://example/"});
    batch.Add(DumpType::BlockedConnection, BlockRecord{.server = 4,
                                                       .client = 3,
                                                       .event = 500,
                                                       .start = 1700000000,
                                                       .hasLog = 0,
                                                       .url = 12,
                                                       .hostName = 0,
                                                       .clientUser = 0});
    const ByteBuffer bytes = ToBuffer(batch.Bytes());
    WriteSnapshotDatabase(target, ParseDump(bytes).batches.front());

    const std::vector<BlockedRow> blocked = ReadBlockedEvents(target);
    ASSERT_EQ(blocked.size(), 1u);
    EXPECT_EQ(blocked[0].client, "<b>pc</b>");
    EXPECT_EQ(blocked[0].server, "10.9.0.2") << "a station without a name goes by its address";
    EXPECT_EQ(blocked[0].event, "Watch");
    EXPECT_EQ(blocked[0].url, "http://example/");
    EXPECT_EQ(blocked[0].user, "");
    EXPECT_TRUE(ReadSessions(target).empty());
    EXPECT_THROW(ReadBlockedEvents(folder / "missing.mdb"), DatabaseError);
}

}  // namespace
}  // namespace ql
