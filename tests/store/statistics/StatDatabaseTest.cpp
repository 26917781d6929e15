#include "store/statistics/StatDatabase.h"

#include <gtest/gtest.h>

#include "platform/support/TempFolder.h"

namespace ql {
namespace {

DumpBatch Frame(uint32_t time, std::initializer_list<std::pair<int32_t, float>> clientValues, bool reset = false) {
    DumpBatch batch;
    batch.Add(DumpType::Time, FillTimeRecord(time, 12));
    if (reset) batch.AddMarker(DumpType::StationCountersReset);
    for (const auto& [id, value] : clientValues) {
        batch.Add(DumpType::TrafficValue, TrafficRecord{.continuity = 0,
                                                        .time = time,
                                                        .kind = TrafficRowKind::Client,
                                                        .id = id,
                                                        .protocol = 6,
                                                        .value = value,
                                                        .spare = 0});
    }
    return batch;
}

ByteBuffer Concatenated(std::initializer_list<DumpBatch> batches) {
    ByteBuffer bytes;
    for (const DumpBatch& batch : batches) Append(bytes, batch.Bytes());
    return bytes;
}

TEST(DumpFile, DamageIsSkippedOrCutOffAndWholeBatchesStay) {
    const ByteBuffer good = Concatenated({Frame(100, {{1, 5}}), Frame(200, {{1, 7}})});
    DumpRecordHeader unknown{.type = 17, .length = 3};
    DumpRecordHeader huge{.type = 7, .length = 1 << 30};
    struct Case {
        const char* name;
        ByteBuffer tail;
        size_t batches;
        size_t damage;
    };
    ByteBuffer unknownRecord = ToBuffer(BytesOf(unknown));
    Append(unknownRecord, AsBytes("abc"));
    Append(unknownRecord, Frame(300, {{1, 9}}).Bytes());
    const DumpBatch third = Frame(300, {{1, 9}});
    const ByteBuffer torn(third.Bytes().begin(), third.Bytes().end() - 5);
    for (const Case& test :
         {Case{"nothing more", {}, 2, 0}, Case{"unknown type, skipped by length", unknownRecord, 3, 1},
          Case{"huge length", ToBuffer(BytesOf(huge)), 2, 1}, Case{"torn record", torn, 3, 1}}) {
        ByteBuffer bytes = good;
        Append(bytes, test.tail);
        const ParsedDump parsed = ParseDump(bytes);
        EXPECT_EQ(parsed.batches.size(), test.batches) << test.name;
        EXPECT_EQ(parsed.damage.size(), test.damage) << test.name;
        EXPECT_EQ(parsed.batches[1].end, good.size()) << test.name;
    }
}

TEST(DumpFile, SnapshotTargetCountsItsNul) {
    DumpBatch batch;
    batch.AddPath("/a/b.mdb");
    const ParsedDump parsed = ParseDump(batch.Bytes());
    ASSERT_EQ(parsed.batches.size(), 1u);
    EXPECT_EQ(parsed.batches[0].kind, BatchKind::Snapshot);
    EXPECT_EQ(parsed.batches[0].records[0].payload.size(), 9u);
    EXPECT_EQ(SnapshotTargetOf(parsed.batches[0].records[0]), "/a/b.mdb");
}

TEST(Growth, IsWhatARunningTotalGained) {
    struct Case {
        double value;
        std::optional<double> previous;
        bool reset;
        int32_t id;
        double growth;
    };
    for (const Case& test : {Case{10, std::nullopt, false, 5, 10}, Case{15, 10, false, 5, 5}, Case{4, 10, false, 5, 4},
                             Case{4, 10, false, kOtherStationsRow, 0}, Case{15, 10, true, 5, 15},
                             Case{15, 10, true, kOtherStationsRow, 15}}) {
        EXPECT_EQ(GrowthOf(test.value, test.previous, test.reset, test.id), test.growth)
            << test.value << " after " << test.previous.value_or(-1);
    }
}

double SumOfGrowth(StatDatabase& database, int32_t id) {
    Rows rows = database.Connection().Query("SELECT total(Growth) AS Sum FROM Traffic WHERE Id = ?", {id});
    return rows.Next() ? std::stod(rows.Text("Sum")) : -1;
}

TEST(StatDatabase, AddsUpFramesOnceEachAndKeepsTheNewest) {
    TempFolder folder;
    StatDatabase database(folder / "StatDB.mdb");
    const auto load = [&](const DumpBatch& batch) {
        return database.LoadFrame(ParseDump(batch.Bytes()).batches.at(0));
    };
    EXPECT_TRUE(load(Frame(100, {{1, 5}, {2, 3}})).counted);
    EXPECT_TRUE(load(Frame(200, {{1, 7}})).counted);
    EXPECT_FALSE(load(Frame(200, {{1, 7}})).counted) << "a frame read again after a crash";
    EXPECT_EQ(SumOfGrowth(database, 1), 7);

    EXPECT_TRUE(load(Frame(300, {{1, 2}, {2, 4}}, true)).counted);
    EXPECT_EQ(SumOfGrowth(database, 1), 9) << "after a reset the whole value is new";
    EXPECT_EQ(SumOfGrowth(database, 2), 7);

    for (uint32_t time = 400; time < 1600; time += 100) load(Frame(time, {{1, 2}}));
    EXPECT_EQ(database.Connection().QueryInt("SELECT count(*) FROM Frames"), 12);
    EXPECT_EQ(database.Connection().QueryInt("SELECT min(FrameTime) FROM Traffic"), 400);
}

}  // namespace
}  // namespace ql
