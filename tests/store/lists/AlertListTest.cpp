/*
 * Checks that alerts keep their contents and ids through saving, loading, clearing and trimming. A
 * failed Load leaves the list alone but remembers the good records, which Salvage then puts in its
 * place.
 */
#include "store/lists/AlertList.h"

#include <gtest/gtest.h>

#include "platform/ByteWriter.h"
#include "support/TestHome.h"

namespace ql {
namespace {

class Alerts : public testing::Test {
protected:
    AlertId Add(EventId event) { return list.AddAlert({AlertSource::RuleEvent, event, "act", "text"}); }

    TestHome home;
    AlertList list{home.settings};
};

TEST_F(Alerts, ComeBackFromTheirFileAndIdsGoOnRisingAfterAClear) {
    list.SetRuleNameLookup([](EventId event) { return "rule " + std::to_string(event); });
    EXPECT_EQ(Add(4), 1U);
    list.AddAlert({AlertSource::SuspiciousActivity, 104, "", std::string("cut\0here", 8)});
    const std::vector<AlertItem> alerts = list.ChangesSince(0).rows;
    EXPECT_EQ(alerts[0].ruleName, "rule 4");
    EXPECT_EQ(alerts[1].ruleName, "Suspicious Network Activity");
    EXPECT_EQ(alerts[1].eventId, 0);
    ASSERT_TRUE(list.Load(list.Save()));
    EXPECT_EQ(list.ChangesSince(0).rows, alerts);

    const Path folder = home.workspace.LogFolder();
    SaveTable(list, folder);
    Add(4);
    list.Clear();
    SaveTable(list, folder);
    AlertList restarted(home.settings);
    EXPECT_EQ(LoadTable(restarted, folder), LoadResult::Loaded);
    EXPECT_EQ(restarted.Count(), 0U);
    // Three ids were given before the clear. The empty list still carries that into its file, so
    // the next id is 4 and none is used twice.
    EXPECT_EQ(restarted.AddAlert({}), 4U);
}

TEST_F(Alerts, ADamagedRecordEndsTheLoadAndTheAlertsBeforeItAreSalvaged) {
    Add(1);
    Add(2);
    const ByteBuffer file = list.Save();
    // A 16-byte header precedes the records, each a 4-byte length and 30 bytes of content here.
    // The second length thus stands at 50, and 19, 29 and 31 are lengths that do not fit it.
    constexpr size_t kSecond = 16 + 4 + 30;
    ASSERT_EQ(file.size(), kSecond + 4 + 30);
    const std::pair<size_t, uint32_t> damages[] = {{kSecond, 19}, {kSecond, 29}, {kSecond, 31}, {kSecond + 4, 0}};
    for (const auto& [at, value] : damages) {
        ByteBuffer bad = file;
        ByteWriter(bad).Patch(at, value);
        AlertList loaded(home.settings);
        loaded.AddAlert({});
        EXPECT_FALSE(loaded.Load(bad)) << value;
        EXPECT_EQ(loaded.ChangesSince(0).rows.at(0).eventId, 0) << "a failed load leaves the list as it was";
        loaded.Salvage();
        ASSERT_EQ(loaded.Count(), 1U) << value;
        EXPECT_EQ(loaded.ChangesSince(0).rows.at(0).eventId, 1);
    }
}

TEST_F(Alerts, DeletionGoesByWholeDaysAndSparesWhatTheUserMayNotSee) {
    Add(1);
    Add(2);
    Clock::Advance(1h);
    const AlertId young = Add(1);
    Clock::Advance(47h);
    // The first two alerts are 48 hours old, two whole days, and the third is 47 and stays. Of the
    // old ones the predicate admits only event 1.
    EXPECT_EQ(list.DeleteOlderThan(2, [](EventId event) { return event == 1; }), 1U);
    EXPECT_EQ(list.Delete({&young, 1}), 1U);
    EXPECT_EQ(list.ChangesSince(0).rows.at(0).eventId, 2);
}

TEST_F(Alerts, AFloodPushesOutOnlyItsOwnKind) {
    // This oldest row is of another kind than the flood and must stay although the flood passes
    // the limit.
    const AlertId rare = list.AddAlert({.actionName = "rare"});
    for (size_t count = 0; count < AlertList::kMaxRows + 10; ++count) Add(4);
    EXPECT_LE(list.Count(), AlertList::kMaxRows);
    EXPECT_EQ(list.ChangesSince(0).rows.front().id, rare);
}

}  // namespace
}  // namespace ql
