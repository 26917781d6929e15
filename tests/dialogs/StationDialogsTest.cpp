/*
 * Runs the router check with one router already known, replaces it through the dialogs, and reads
 * both station tables back. The answers are nested: the handler for the router list queues the one
 * for the entry dialog, which in turn queues the message box.
 */
#include <gmock/gmock.h>

#include <QTreeWidget>

#include "controls/AddressEdit.h"
#include "controls/support/AppFixture.h"
#include "dialogs/StationDialogs.h"

namespace ql::test {
namespace {

const MacAddress kOld{{0x02, 0, 0, 0, 0, 0x01}};
const MacAddress kNew{{0x02, 0, 0, 0, 0, 0x02}};

class StationDialogsTest : public AppFixture {};

TEST_F(StationDialogsTest, ClearAllThenANewRouterLeavesExactlyThatSlotInBothTables) {
    app.Data().clients.AddRouter(kOld, Ipv4Address(198, 51, 100, 1), false);
    ASSERT_TRUE(HasRouters(app));
    dialogs.Expect([this](QDialog& dialog) {
        auto& list = *dialog.findChild<QTreeWidget*>();
        ASSERT_EQ(list.topLevelItemCount(), 1);
        EXPECT_EQ(list.topLevelItem(0)->text(1), "02:00:00:00:00:01");
        ClickButton(dialog, "Clear all");
        // Must be queued before New... is clicked, because the entry dialog is answered while that
        // click is still being handled.
        dialogs.Expect([this](QDialog& router) {
            auto& mac = *router.findChild<AddressEdit*>();
            // The address is still all zeros at the first OK, so the box appears and the entry
            // dialog stays open for the second.
            dialogs.ExpectBox("Router MAC address can't be 00:00:00:00:00:00");
            ClickButton(router, "OK");
            mac.SetTexts({"02", "00", "00", "00", "00", "02"});
            ClickButton(router, "OK");
        });
        ClickButton(dialog, "New...");
        EXPECT_EQ(list.topLevelItemCount(), 1);
        ClickButton(dialog, "OK");
    });
    EXPECT_TRUE(RunCheckRouter(app, nullptr));
    ASSERT_TRUE(dialogs.AllAnswered());
    // The old router was added to clients alone, yet the new one must end up in both tables.
    for (const CStationTable* table : {&app.Data().clients, &app.Data().servers}) {
        const std::vector<RouterEntry> entries = table->GetRouters();
        ASSERT_EQ(entries.size(), 1U);
        EXPECT_EQ(entries[0].mac, kNew);
    }
}

}  // namespace
}  // namespace ql::test
