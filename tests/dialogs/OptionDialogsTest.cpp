#include <gmock/gmock.h>

#include <QCheckBox>
#include <QRadioButton>

#include "controls/support/AppFixture.h"
#include "dialogs/OptionDialogs.h"

namespace ql::test {
namespace {

QCheckBox& Box(QDialog& dialog, const QString& text) {
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        if (box->text() == text) return *box;
    }
    ADD_FAILURE() << "no check box " << text.toStdString();
    return *dialog.findChild<QCheckBox*>();
}

class OptionDialogsTest : public AppFixture {
protected:
    int64_t Stored(const char* name) { return app.Settings().GetInt("Options", name, -1); }
};

TEST_F(OptionDialogsTest, TheMailChecksKeepTheirSevenBitsAndAreWrittenAtOnce) {
    app.GetOptions().checkMailHtml1 = static_cast<int32_t>(0xC000010FU | 0x00100000U);
    dialogs.Expect([](QDialog& dialog) {
        const auto boxes = dialog.findChildren<QCheckBox*>();
        EXPECT_EQ(boxes.size(), 8);
        for (const QCheckBox* box : boxes) EXPECT_TRUE(box->isChecked()) << box->text().toStdString();
        QCheckBox& zip = Box(dialog, "Check attached .&ZIP files");
        EXPECT_TRUE(zip.isEnabled());
        Box(dialog, "&Viruses in attachment").click();
        EXPECT_FALSE(zip.isChecked());
        EXPECT_FALSE(zip.isEnabled());
        Screenshot(dialog, "mail-content-checks");
        ClickButton(dialog, "OK");
    });
    EXPECT_TRUE(RunActiveContentRulesDlg(
        app, [](QWidget*, int) {}, nullptr));
    ASSERT_TRUE(dialogs.AllAnswered());
    EXPECT_EQ(static_cast<uint32_t>(Stored("CheckMailHTML1")), 0x4000010FU);
    EXPECT_EQ(Stored("Check attached zip files"), 0);
    EXPECT_FALSE(app.GetOptions().checkAttachedZipFiles);
}

TEST_F(OptionDialogsTest, MovingTheUsersNeedsNoQuestionHidingThemAsksAndTheTabsAreWritten) {
    app.GetOptions().userViewLayout = 0;
    app.GetOptions().showNewActivityTab = true;
    UserViewChanges changes;
    dialogs.Expect([](QDialog& dialog) {
        for (QRadioButton* radio : dialog.findChildren<QRadioButton*>()) {
            if (radio->text() == "&after station name") radio->click();
        }
        Box(dialog, "Show &new network activity").click();
        ClickButton(dialog, "OK");
    });
    ASSERT_TRUE(RunUserIdOptionsDlg(app, nullptr, changes));
    ASSERT_TRUE(dialogs.AllAnswered());
    EXPECT_EQ(changes.users, ViewChange::Moved);
    EXPECT_EQ(changes.newActivity, ViewChange::Hidden);
    EXPECT_EQ(changes.recentActivity, ViewChange::None);
    EXPECT_EQ(Stored("Change UserID/Client View layout"), 1);
    EXPECT_EQ(Stored("Show/hide new network activity tab"), 0);

    bool stayedOpen = false;
    dialogs.Expect([&](QDialog& dialog) {
        Box(dialog, "Show workstation &users").click();
        dialogs.ExpectBox("current workspace should be cleared", QMessageBox::No);
        ClickButton(dialog, "OK");
        stayedOpen = dialog.isVisible();
        dialogs.ExpectBox("current workspace should be cleared", QMessageBox::Yes);
        ClickButton(dialog, "OK");
    });
    ASSERT_TRUE(RunUserIdOptionsDlg(app, nullptr, changes));
    ASSERT_TRUE(dialogs.AllAnswered());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(changes.users, ViewChange::Hidden);
    EXPECT_EQ(Stored("Change UserID/Client View layout"), 2);
}

}  // namespace
}  // namespace ql::test
