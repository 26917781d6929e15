#include "store/lists/ViolationList.h"

#include <gtest/gtest.h>

#include "store/lists/ViolationComment.h"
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
        EXPECT_EQ(alerts, absorbed ? 1 : 2) << "case " << i++;
        EXPECT_EQ(Rows().back().record.lastTime + 0, record.lastTime + 0);
    }
}

TEST_F(Violations, TheNewestMatchingRowAbsorbsAndAKindThatIsOffIsDropped) {
    list.OnNewViolation(Violation(SynAttack, 1, 2, 10));
    list.OnNewViolation(Violation(SynAttack, 1, 3, 10));
    MarkFirst(ForSource);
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
    ASSERT_TRUE(list.Load(cut));
    EXPECT_EQ(list.Count(), 2U);
    EXPECT_EQ(list.Save(), file);
    ASSERT_TRUE(list.Load(file));
    EXPECT_EQ(list.Count(), 2U);

    const ByteBuffer marked = list.SaveMarked();
    list.DeleteOlderThan(1);
    EXPECT_EQ(list.Save(), marked);
    list.Clear();
    ASSERT_TRUE(list.Load(marked));
    list.OnNewViolation(Violation(PingFlooding, 1, 77, 5000));
    EXPECT_EQ(alerts, 2);

    file[9] = 3;  // the version
    EXPECT_FALSE(list.Load(file));
}

TEST_F(Violations, ForgedSourcesCannotGrowTheListForEver) {
    list.OnNewViolation(Violation(SynAttack, 0, 0));
    MarkFirst(Both);
    for (uint32_t source = 1; source < ViolationList::kMaxRows + 10; ++source)
        list.OnNewViolation(Violation(SynAttack, source, 0));
    EXPECT_LE(list.Count(), ViolationList::kMaxRows);
    EXPECT_TRUE(Rows().front().record.ignoreMode == Both);
}

TEST_F(Violations, CommentsNameStationsOrFallBackOnAddresses) {
    const CMyNetwork network(home.settings);
    CStationTable stations(StationSide::Client, network, home.options, home.notices);
    SecViolRecord record = Violation(PingAbuse, 1, 0x0A000002);
    record.sourceStation = stations.AddStation({.name = "attacker", .ip = {10, 0, 0, 1}});
    record.byteCount = 5000;
    EXPECT_EQ(ViolationComment(record, stations, stations),
              "Average packet size is more than 0, Target: 10.0.0.2, Source: attacker");
    for (size_t kind = 0; kind < kViolationKindCount; ++kind) {
        record.kind = ViolationKindAt(kind);
        EXPECT_EQ(ViolationComment(record, stations, stations).find('%'), std::string::npos) << kind;
    }
}

}  // namespace
}  // namespace ql
