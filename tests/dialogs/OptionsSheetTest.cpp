#include "dialogs/options/OptionsSheet.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include "controls/AddressEdit.h"
#include "controls/CheckListView.h"
#include "controls/support/AppFixture.h"
#include "platform/File.h"

namespace ql::test {
namespace {

using testing::ElementsAre;

constexpr Subnet kTen{{10, 0, 0, 0}, {255, 0, 0, 0}};

class OptionsSheet : public AppFixture {
protected:
    /// Runs the sheet; `edit` works on it and closes it.
    void Run(const std::function<void(COptionsSheet&)>& edit, uint16_t pages = kAllOptionsPages) {
        dialogs.Expect([&](QDialog& dialog) {
            auto& sheet = static_cast<COptionsSheet&>(dialog);
            Present(sheet);
            edit(sheet);
        });
        RunOptionsSheet(app, pages, nullptr);
        EXPECT_TRUE(dialogs.AllAnswered());
    }

    static QWidget* ShowPage(COptionsSheet& sheet, const QString& caption) {
        QTabWidget& tabs = *sheet.Tabs();
        for (int i = 0; i < tabs.count(); ++i) {
            if (tabs.tabText(i) == caption) tabs.setCurrentIndex(i);
        }
        return tabs.currentWidget();
    }

    /// Key by key to whichever field has the focus, as the fields move it on.
    static void TypeInto(AddressEdit& row, const QString& text) {
        row.SetTexts({});
        row.Field(0)->setFocus();
        for (const QChar key : text) QTest::keyClick(row.window()->focusWidget(), key.toLatin1());
    }
    static void TypeSubnet(QWidget& page, const QString& address, const QString& mask) {
        const QList<AddressEdit*> rows = page.findChildren<AddressEdit*>();
        TypeInto(*rows[0], address);
        TypeInto(*rows[1], mask);
    }

    static void SetAdvanced(QWidget& page, const QString& label, int value) {
        auto& list = *page.findChild<QListWidget*>();
        list.setCurrentItem(list.findItems(label, Qt::MatchExactly).value(0));
        auto& spin = *page.findChild<QSpinBox*>();
        spin.selectAll();
        QTest::keyClicks(&spin, QString::number(value));
    }

    /// One change on each page.
    static void EditEveryPage(COptionsSheet& sheet) {
        // Typed whole but not added: leaving the page adds it.
        TypeSubnet(*ShowPage(sheet, "Network"), "010.0.0.0", "255.0.0.0");
        Screenshot(sheet, "options-network");
        auto& preferences = *ShowPage(sheet, "Preferences")->findChild<CheckListView*>();
        preferences.item(3)->setCheckState(Qt::Unchecked);  // Start tracing automatically
        SetAdvanced(*ShowPage(sheet, "Advanced"), "Session timeout (min)", 90);
        Screenshot(sheet, "options-advanced");
    }

    std::string SettingsText() { return std::string(AsText(ReadFile(rig.home.SettingsFile()).value())); }
};

TEST_F(OptionsSheet, OkStoresEveryPageAndCancelLeavesTheFileAsItWas) {
    const std::string before = SettingsText();
    Run([](COptionsSheet& sheet) {
        EditEveryPage(sheet);
        ClickButton(sheet, "Cancel");
    });
    EXPECT_EQ(SettingsText(), before);

    Run([](COptionsSheet& sheet) {
        EditEveryPage(sheet);
        ClickButton(sheet, "OK");
    });
    CKTAApp& again = rig.Start({.user = std::string(kAdministrator)});
    EXPECT_THAT(again.Data().network.Definition().subnets, ElementsAre(kTen));
    EXPECT_FALSE(again.GetOptions().autostart);
    EXPECT_EQ(again.Settings().GetInt("Options", "SessionTimeout", 0), 90);
}

TEST_F(OptionsSheet, DecliningTheClearKeepsTheDataAndTheNetworkInForce) {
    Replay();
    const std::string before = SettingsText();
    Run([this](COptionsSheet& sheet) {
        TypeSubnet(*ShowPage(sheet, "Network"), "10.0.0.0", "255.0.0.0");
        ClickButton(sheet, "OK");
        // Tracing is stopped, so only the clearing is asked about.
        dialogs.ExpectBox("the logged data must be cleared", QMessageBox::No);
    });
    EXPECT_TRUE(app.Data().network.Definition().subnets.empty());
    EXPECT_GT(app.Data().logs.ListLogs().size(), 0U);
    EXPECT_NE(SettingsText(), before);  // the sheet's OK wrote, but the network in force stays
}

TEST_F(OptionsSheet, BadInputIsRefusedWithAMessage) {
    app.Data().network.SetDefinition({.subnets = {kTen}});
    Run([this](COptionsSheet& sheet) {
        QWidget& network = *ShowPage(sheet, "Network");
        dialogs.ExpectBox("Please enter an integer between 0 and 255.");
        TypeInto(*network.findChild<AddressEdit*>(), "300");
        EXPECT_EQ(network.window()->focusWidget(), network.findChild<AddressEdit*>()->Field(0));

        // An emptied list may not be left.
        network.findChild<AddressEdit*>()->SetTexts({});
        auto& list = *network.findChild<QTreeWidget*>();
        list.setCurrentItem(list.topLevelItem(0));
        ClickButton(network, "Remove");
        dialogs.ExpectBox("Please define the Local Network.");
        ShowPage(sheet, "Advanced");
        EXPECT_EQ(sheet.Tabs()->currentWidget(), &network);
        TypeSubnet(network, "10.0.0.0", "255.0.0.0");

        dialogs.ExpectBox("between 1 and 65536");
        SetAdvanced(*ShowPage(sheet, "Advanced"), "Maximum TCP buffer length (Bytes)", 65537);
        ClickButton(sheet, "OK");
        ASSERT_TRUE(sheet.isVisible());
        SetAdvanced(*ShowPage(sheet, "Advanced"), "Maximum TCP buffer length (Bytes)", 65536);

        // The file is made read-only while the sheet is open.
        const std::string before = SettingsText();
        chmod(rig.home.SettingsFile().c_str(), 0400);
        dialogs.ExpectBox("could not be saved");
        ClickButton(sheet, "OK");
        ASSERT_TRUE(sheet.isVisible());
        EXPECT_EQ(SettingsText(), before);
        EXPECT_EQ(app.GetOptions().maxBufferLength, 0x10000);
        chmod(rig.home.SettingsFile().c_str(), 0600);
        ClickButton(sheet, "Cancel");
    });
}

}  // namespace
}  // namespace ql::test
