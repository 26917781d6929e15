#include <gmock/gmock.h>

#include "controls/CheckRows.h"
#include "controls/support/AppFixture.h"
#include "dialogs/EmailNotifyDlg.h"

namespace ql::test {
namespace {

class EmailNotifyDlgTest : public AppFixture {
protected:
    std::vector<std::string> Waiting() {
        std::vector<std::string> addresses;
        for (const AddressChoice& choice : app.Data().mailAddresses.FillListBox()) addresses.push_back(choice.address);
        app.Data().mailAddresses.SetPending();
        return addresses;
    }
};

TEST_F(EmailNotifyDlgTest, OnlyTheCheckedAddressesCountAsNotifiedOnceTheOutboxHasTheNotice) {
    app.GetOptions().emailNotification = true;
    app.Data().mailAddresses.AddAddress("ann@example.org");
    app.Data().mailAddresses.AddAddress("bob@example.org");
    ASSERT_TRUE(CanSendEmailNotification(app));

    dialogs.Expect([](QDialog& dialog) {
        auto& list = *dialog.findChild<CheckRowsView*>();
        ASSERT_EQ(list.model()->rowCount(), 2);
        ClickRow(list, list.model()->index(1, 0));
        QTest::keyClick(&list, Qt::Key_Space);
        Screenshot(dialog, "email-notification");
        ClickButton(dialog, "Send");
    });
    EXPECT_TRUE(RunEmailNotify(app, nullptr));
    ASSERT_TRUE(dialogs.AllAnswered());
    EXPECT_THAT(Waiting(), testing::ElementsAre("ann@example.org"));

    dialogs.Expect([](QDialog& dialog) { ClickButton(dialog, "Cancel"); });
    EXPECT_FALSE(RunEmailNotify(app, nullptr));
    EXPECT_TRUE(CanSendEmailNotification(app)) << "Cancel leaves the addresses waiting";
}

}  // namespace
}  // namespace ql::test
