/*
 * Checks how a security violation is merged into an earlier row or becomes a new one that raises
 * an alert. A fixed table covers single cases; a random run compares the list with IsSameActivity,
 * a second statement of the same rules applied to a plain vector. The ignore mode set on a row
 * widens what that row absorbs. The remaining tests follow rows and their marks through deletion,
 * salvage, saving, dumps and the size limit.
 */
#include "store/lists/ViolationList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "store/lists/ViolationComment.h"
#include "store/statistics/DumpReader.h"
#include "store/tables/StationTable.h"
#include "support/TestHome.h"

namespace ql {
namespace {

using enum ViolationKind;
using enum IgnoreMode;

SecViolRecord Violation(ViolationKind kind, uint32_t source, uint32_t target, uint32_t time = 0, uint16_t port = 0) {
    SecViolRecord record;
    record.kind = kind;
    record.sourceIp = Ipv4Address::FromHostOrder(source);
    record.targetIp = Ipv4Address::FromHostOrder(target);
    record.targetPort = port;
    record.lastTime = time;
    return record;
}

class Violations : public testing::Test {
protected:
    Violations() {
        // Counts an alert only if a row is already in the list, and calls back into the list to
        // find out, so the raiser has to run after the insertion and with the list usable.
        list.SetAlertRaiser([this](const SecViolRecord&) { alerts += list.Count() > 0; });
    }

    std::vector<ViolationRow> Rows() const { return list.ChangesSince(0).rows; }
    void MarkFirst(IgnoreMode mode) { list.SetIgnoreMode(std::vector{Rows().at(0).id}, mode); }

    TestHome home;
    ViolationList list{home.options};
    int alerts = 0;
};

TEST_F(Violations, ARowAbsorbsItsActivityAsItsKindAndModeSay) {
    // The row is from 1 to 2, at time 0 and for port 0.
    const struct {
        IgnoreMode mode;
        SecViolRecord record;
        // For example, unmarked ping flooding from 2 to 1 at time 120 is the same exchange seen in
        // the other direction and still within 120 seconds, so it is absorbed; from 1 to 2 at 121
        // it is a new row.
        bool absorbed;
    } cases[] = {
        {Never, Violation(PingFlooding, 2, 1, 120), true},
        {Never, Violation(PingFlooding, 1, 2, 121), false},
        {ForSource, Violation(PingFlooding, 9, 1, 999), true},
        {ForSource, Violation(PingFlooding, 9, 2), false},
        {Both, Violation(UdpFlooding, 2, 9, 999), true},
        {Never, Violation(SynAttack, 2, 1), false},
        {ForSource, Violation(SynAttack, 1, 9, 999), true},
        {ForSource, Violation(SynAttack, 9, 1), false},
        {ForDestination, Violation(TcpPortScan, 9, 2, 999), true},
        {Both, Violation(Teardrop, 1, 2, 999), true},
        {Both, Violation(Teardrop, 1, 9), false},
        {Never, Violation(WinNuke, 1, 2, 0, 139), false},
        {Both, Violation(TcpOverlap, 9, 2, 999, 80), true},
        {Never, Violation(Land, 9, 2), true},
        {Both, Violation(Land, 1, 2, 0, 80), false},
        {Never, Violation(Sweep, 1, 9), true},
        {Never, Violation(Sweep, 2, 1), false},
        {ForSource, Violation(Smurf, 9, 2, 999), true},
        {Never, Violation(IpSpoofing, 9, 2), false},
        {Never, Violation(MacSpoofing, 9, 9), true},
    };
    for (size_t i = 0; const auto& [mode, record, absorbed] : cases) {
        list.Clear();
        alerts = 0;
        list.OnNewViolation(Violation(record.kind, 1, 2));
        MarkFirst(mode);
        list.OnNewViolation(record);
        // The first violation raises one alert; an absorbed second raises none, a new row raises
        // another.
        EXPECT_EQ(alerts, absorbed ? 1 : 2) << "case " << i++;
        // Absorbed or not, the last row now has the second time. Adding 0 hands the macro a value
        // instead of a reference to the field.
        EXPECT_EQ(Rows().back().record.lastTime + 0, record.lastTime + 0);
    }
}

// The rules of sameness as the detection rules state them, row by row, for a list that is walked from its end.
bool IsSameActivity(const SecViolRecord& row, const SecViolRecord& record) {
    if (row.kind != record.kind || !IsViolationKind(row.kind)) return false;
    // Taken in 64 bits so that a record older than the row gives a negative difference, which
    // counts as recent; 32-bit unsigned arithmetic would wrap to a huge one.
    const bool recent = int64_t{record.lastTime} - row.lastTime <= 120;
    const bool marked = row.ignoreMode != Never;
    const bool source = row.sourceIp == record.sourceIp, target = row.targetIp == record.targetIp;
    const bool port = row.targetPort == record.targetPort;
    const IgnoreMode mode = row.ignoreMode;
    const bool rowSourceSeen = row.sourceIp == record.sourceIp || row.sourceIp == record.targetIp;
    const bool rowTargetSeen = row.targetIp == record.sourceIp || row.targetIp == record.targetIp;
    switch (row.kind) {
        case MacSpoofing:
            return row.mac == record.mac && row.sourceStation == record.sourceStation && (marked || recent);
        case IpSpoofing:
            return source && row.sourceStation == record.sourceStation && (marked || recent);
        case PingFlooding:
        case PingAbuse:
        case UdpFlooding:
            switch (mode) {
                case Never:
                    return recent &&
                           ((source && target) || (row.sourceIp == record.targetIp && row.targetIp == record.sourceIp));
                case ForSource:
                    return rowSourceSeen;
                case ForDestination:
                    return rowTargetSeen;
                case Both:
                    return rowSourceSeen || rowTargetSeen;
            }
            return false;
        case SynAttack:
        case TcpPortScan:
        case UdpPortScan:
        case Teardrop:
            // A mark for one side drops both the other address and the time limit. Both drops the
            // time limit alone: the two addresses must still match, unlike the next group, where
            // either is enough.
            return (source && target && (recent || mode == Both)) || (mode == ForSource && source) ||
                   (mode == ForDestination && target);
        case WinNuke:
        case TcpOverlap:
            return (source && target && port && recent) || ((mode == ForSource || mode == Both) && source) ||
                   ((mode == ForDestination || mode == Both) && target);
        case Land:
            return target && port && (marked || recent);
        case Sweep:
            // Either address is enough, but each only at its own end: 1 to 9 matches a row from 1
            // to 2, while 2 to 1 does not.
            return (target || source) && (marked || recent);
        case Smurf:
            return target && (marked || recent);
    }
    return false;
}

TEST_F(Violations, MergingFollowsTheRulesOfSamenessWhateverTheMix) {
    std::mt19937 random(18);
    const auto pick = [&](uint32_t count) { return static_cast<uint32_t>(random() % count); };
    std::vector<SecViolRecord> expected;
    uint32_t now = 1000;
    for (int step = 0; step < 6000; ++step) {
        if (!expected.empty() && pick(8) == 0) {
            const size_t row = pick(static_cast<uint32_t>(expected.size()));
            const auto mode = static_cast<IgnoreMode>(pick(4));
            list.SetIgnoreMode(std::vector{Rows().at(row).id}, mode);
            expected[row].ignoreMode = mode;
            continue;
        }
        // One step in four jumps 100 to 159 seconds and the others 0 to 29, so gaps fall on both
        // sides of the 120-second limit.
        now += pick(4) == 0 ? 100 + pick(60) : pick(30);
        // Three addresses, two ports, two stations and two hardware addresses are few enough for
        // frequent matches.
        SecViolRecord record = Violation(ViolationKindAt(pick(kViolationKindCount)), 1 + pick(3), 1 + pick(3), now,
                                         static_cast<uint16_t>(pick(2) * 80));
        record.sourceStation = pick(2);
        record.mac.bytes[5] = static_cast<uint8_t>(pick(2));
        list.OnNewViolation(record);

        // Walked from the end, because the newest of several matching rows takes the record.
        const auto absorbing = std::find_if(expected.rbegin(), expected.rend(),
                                            [&](const SecViolRecord& row) { return IsSameActivity(row, record); });
        if (absorbing == expected.rend()) {
            record.firstTime = record.lastTime;
            expected.push_back(record);
        } else {
            absorbing->lastTime = std::max(absorbing->lastTime + 0, record.lastTime + 0);
        }
        const std::vector<ViolationRow> rows = Rows();
        ASSERT_EQ(rows.size(), expected.size()) << "step " << step;
        for (size_t row = 0; row < rows.size(); ++row) {
            ASSERT_EQ(rows[row].record.lastTime + 0, expected[row].lastTime + 0) << "step " << step << " row " << row;
        }
    }
}

TEST_F(Violations, TheNewestMatchingRowAbsorbsAndAKindThatIsOffIsDropped) {
    list.OnNewViolation(Violation(SynAttack, 1, 2, 10));
    list.OnNewViolation(Violation(SynAttack, 1, 3, 10));
    MarkFirst(ForSource);
    // Fits both rows: the first by its marked source, the second by the same pair 10 seconds
    // later. The second is newer and takes it.
    list.OnNewViolation(Violation(SynAttack, 1, 3, 20));
    EXPECT_EQ(Rows()[0].record.lastTime + 0, 10U);
    EXPECT_EQ(Rows()[1].record.lastTime + 0, 20U);

    home.options.SetViolationSetting(Land, Options::kDetectionOff);
    list.OnNewViolation(Violation(Land, 1, 1));
    EXPECT_EQ(alerts, 2);
}

TEST_F(Violations, MarksSurviveDeletionAndLoadingWithoutDuplicates) {
    list.OnNewViolation(Violation(PingFlooding, 1, 2));
    list.OnNewViolation(Violation(PingFlooding, 3, 4));
    MarkFirst(ForSource);
    ByteBuffer file = list.Save();
    ByteBuffer cut = file;
    cut.insert(cut.end(), file.begin() + 13, file.begin() + 13 + 45);  // a record cut short at the end
    list.Clear();
    EXPECT_FALSE(list.Load(cut));
    // Takes over what the failed load had read before the cut, the two whole records, with their
    // marks.
    list.Salvage();
    EXPECT_EQ(list.Kept().count, 2U);
    EXPECT_EQ(list.Save(), file);
    ASSERT_TRUE(list.Load(file));
    // Loading replaces the two rows already held; adding to them would give 4.
    EXPECT_EQ(list.Count(), 2U);

    const ByteBuffer marked = list.SaveMarked();
    // Both rows date from time 0 and are long past a day, so only the mark keeps the first.
    list.DeleteOlderThan(1);
    EXPECT_EQ(list.Save(), marked);
    list.Clear();
    ASSERT_TRUE(list.Load(marked));
    // The mark came back with the file, so this row absorbs a new target 5,000 seconds later
    // without an alert.
    list.OnNewViolation(Violation(PingFlooding, 1, 77, 5000));
    EXPECT_EQ(alerts, 2);

    file[9] = 3;  // the version
    EXPECT_FALSE(list.Load(file));
}

TEST_F(Violations, TheFileFollowsTheWindowsOrderAndLoadsInItsOwn) {
    for (const ViolationKind kind : {SynAttack, PingFlooding, Land, Sweep}) list.OnNewViolation(Violation(kind, 1, 2));
    const auto kinds = [](const std::vector<ViolationRow>& rows) {
        std::vector<ViolationKind> kinds;
        for (const ViolationRow& row : rows) kinds.push_back(row.record.kind);
        return kinds;
    };
    const std::vector<ViolationRow> arrived = Rows();
    // An unknown id and the repeated one are passed over. PingFlooding is not named and Smurf
    // comes after the order was set, so both follow at the end in order of arrival.
    list.SetDisplayOrder({arrived[2].id, 999, arrived[0].id, arrived[2].id});
    list.Delete(std::vector{arrived[3].id});
    list.OnNewViolation(Violation(Smurf, 1, 2));
    ViolationList loaded(home.options);
    ASSERT_TRUE(loaded.Load(list.Save()));
    EXPECT_EQ(kinds(loaded.ChangesSince(0).rows), (std::vector{Land, SynAttack, PingFlooding, Smurf}))
        << "the rows that the window named, then the others as they came";

    list.SetDisplayOrder({});
    ASSERT_TRUE(loaded.Load(list.Save()));
    EXPECT_EQ(kinds(loaded.ChangesSince(0).rows), (std::vector{SynAttack, PingFlooding, Land, Smurf}));
}

TEST_F(Violations, ASnapshotTakesTheNewestFirstWithItsTimes) {
    list.OnNewViolation(Violation(SynAttack, 1, 2, 100));
    list.OnNewViolation(Violation(PingFlooding, 3, 4, 200));
    // Merges into the row before it, which then has a first time of 200 and a last of 250. The
    // dump gives a row's times ahead of it, and just one when both are equal, as for 100.
    list.OnNewViolation(Violation(PingFlooding, 3, 4, 250));
    const CMyNetwork network(home.settings);
    const CStationTable stations(StationSide::Client, network, home.options, home.notices);
    DumpBatch batch;
    list.AppendToDump(batch, stations, stations);

    const ByteBuffer bytes = ToBuffer(batch.Bytes());
    const ParsedDump dump = ParseDump(bytes);
    std::vector<std::pair<DumpType, uint32_t>> records;
    for (const DumpRecord& record : dump.batches.at(0).records) {
        if (const auto time = PayloadAs<TimeRecord>(record); time && record.type == DumpType::Time) {
            records.emplace_back(record.type, time->time);
        } else if (const auto violation = PayloadAs<ViolationRecord>(record)) {
            records.emplace_back(record.type, violation->lastTime);
            EXPECT_EQ(FieldText(violation->comment), violation->lastTime == 100
                                                         ? "Target: 0.0.0.2 possible source: 0.0.0.1"
                                                         : "More than 0 packets, Target: 0.0.0.4, Source: 0.0.0.3");
        }
    }
    constexpr DumpType kTime = DumpType::Time, kViolation = DumpType::Violation;
    EXPECT_EQ(records, (std::vector<std::pair<DumpType, uint32_t>>{
                           {kTime, 200}, {kTime, 250}, {kViolation, 250}, {kTime, 100}, {kViolation, 100}}));
}

TEST_F(Violations, ForgedSourcesCannotGrowTheListForEver) {
    list.OnNewViolation(Violation(SynAttack, 0, 0));
    MarkFirst(Both);
    // The marked row does not absorb these: for this kind Both asks for the two addresses, and
    // only the target is the same here. It is also the oldest row, and is spared when the limit is
    // enforced.
    for (uint32_t source = 1; source < ViolationList::kMaxRows + 10; ++source)
        list.OnNewViolation(Violation(SynAttack, source, 0));
    EXPECT_LE(list.Count(), ViolationList::kMaxRows);
    EXPECT_TRUE(Rows().front().record.ignoreMode == Both);
}

TEST_F(Violations, CommentsNameStationsOrFallBackOnAddresses) {
    const CMyNetwork network(home.settings);
    CStationTable stations(StationSide::Client, network, home.options, home.notices);
    SecViolRecord record = Violation(PingAbuse, 1, 0x0A000002);
    // Only the source has a station, so its name is shown, while the target falls back on its
    // address.
    record.sourceStation = stations.AddStation({.name = "attacker", .ip = {10, 0, 0, 1}});
    record.byteCount = 5000;
    EXPECT_EQ(ViolationComment(record, stations, stations),
              "Average packet size is more than 0, Target: 10.0.0.2, Source: attacker");
    for (size_t kind = 0; kind < kViolationKindCount; ++kind) {
        record.kind = ViolationKindAt(kind);
        // No placeholder may be left unfilled in the text of whichever kind.
        EXPECT_EQ(ViolationComment(record, stations, stations).find('%'), std::string::npos) << kind;
    }
}

}  // namespace
}  // namespace ql
