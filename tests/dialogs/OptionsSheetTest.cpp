#include "dialogs/options/OptionsSheet.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include "controls/AddressEdit.h"
#include "controls/CheckRows.h"
#include "controls/support/AppFixture.h"
#include "core/Blowfish.h"
#include "core/LinkKey.h"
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

    /// `shown` false: the page that is shown refuses to be left.
    static QWidget* ShowPage(COptionsSheet& sheet, const QString& caption, bool shown = true) {
        QTabWidget& tabs = *sheet.Tabs();
        for (int i = 0; i < tabs.count(); ++i) {
            if (tabs.tabText(i) == caption) tabs.setCurrentIndex(i);
        }
        EXPECT_EQ(tabs.tabText(tabs.currentIndex()) == caption, shown) << caption.toStdString();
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
        CheckRowsModel& preferences = *ShowPage(sheet, "Preferences")->findChild<CheckRowsView*>()->Rows();
        preferences.setData(preferences.index(3), Qt::Unchecked, Qt::CheckStateRole);  // Start tracing automatically
        SetAdvanced(*ShowPage(sheet, "Advanced"), "Session timeout (min)", 90);
        Screenshot(sheet, "options-advanced");

        // The browser row gets a scheme only before the server's name.
        QWidget& helpers = *ShowPage(sheet, "Helpers");
        helpers.findChild<QListWidget*>()->setCurrentRow(2);
        QLineEdit& commandLine = *helpers.findChildren<QLineEdit*>().at(1);
        commandLine.clear();
        ChooseFromMenu(helpers, "Token", "Server Address");
        commandLine.insert(" ");
        ChooseFromMenu(helpers, "Token", "URL");

        auto& message = *ShowPage(sheet, "Block")->findChild<QPlainTextEdit*>();
        message.clear();
        message.setFocus();
        QTest::keyClicks(&message, "Not here.");
        QTest::keyClick(&message, Qt::Key_Return);  // a line break, not OK
        QTest::keyClicks(&message, "Ask the desk.");

        // By its mnemonic, which also puts the focus into the server's field.
        QWidget& email = *ShowPage(sheet, "Email");
        QTest::keyClick(email.window()->focusWidget(), Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(WaitFor([&] { return email.findChildren<QRadioButton*>().at(1)->isChecked(); }));
        QTest::keyClicks(email.window()->focusWidget(), " mail.example ");
        Screenshot(sheet, "options-email");

        QWidget& telemate = *ShowPage(sheet, "Telemate");
        telemate.findChild<QLineEdit*>("folder")->setText(QString::fromStdString(ExportFolder().string() + "/"));
        telemate.findChild<QSpinBox*>("records")->setValue(1);
        telemate.findChild<QSpinBox*>("period")->setValue(0);
        ShowPage(sheet, "WebTrends")->findChild<QLineEdit*>("folder")->setText("/");
    }

    static Path ExportFolder() { return std::filesystem::temp_directory_path(); }

    /// Clicks the button, and the item of the menu that it pops up.
    static void ChooseFromMenu(QWidget& page, const QString& button, const QString& item) {
        for (QPushButton* candidate : page.findChildren<QPushButton*>()) {
            if (candidate->text().remove('&') != button) continue;
            for (QAction* action : candidate->menu()->actions()) {
                if (action->text().remove('&') == item) action->trigger();
            }
        }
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
    EXPECT_EQ(again.GetOptions().GetHelper(2 * int(SessionType::Http))->commandLine, "http://$(ServerName) $(FullURL)");
    EXPECT_EQ(again.GetOptions().defaultBlockMessage.Get(), "Not here.\r\nAsk the desk.");
    EXPECT_EQ(again.GetOptions().telemate.folder.Get(), ExportFolder().string());
    EXPECT_EQ(again.GetOptions().telemate.recordCount, 1);
    EXPECT_EQ(again.GetOptions().telemate.timeout, 0);
    EXPECT_EQ(again.GetOptions().webTrends.folder.Get(), "/");
    EXPECT_TRUE(again.GetOptions().useSmtp);
    EXPECT_EQ(again.GetOptions().smtpServer.Get(), "mail.example");
}

TEST_F(OptionsSheet, EveryPageMarksEachKeyOnceAndShowsNoBareKeyMark) {
    Run([](COptionsSheet& sheet) {
        QTabWidget& tabs = *sheet.Tabs();
        for (int page = 0; page < tabs.count(); ++page) {
            tabs.setCurrentIndex(page);
            EXPECT_THAT(MnemonicClashes(sheet), testing::IsEmpty()) << tabs.tabText(page).toStdString();
            EXPECT_THAT(BareMnemonics(sheet), testing::IsEmpty()) << tabs.tabText(page).toStdString();
        }
        ClickButton(sheet, "Cancel");
    });
}

TEST_F(OptionsSheet, AnEmptyNetworkListSaysWhatAnEmptyOneMeansUntilASubnetIsAdded) {
    Run([&](COptionsSheet& sheet) {
        QWidget& page = *ShowPage(sheet, "Network");
        auto& list = *page.findChild<QTreeWidget*>();
        ASSERT_EQ(list.topLevelItemCount(), 0);
        EXPECT_TRUE(InkedSurface(list));
        Screenshot(sheet, "options-network-empty");
        ClickButton(sheet, "Cancel");
    });
}

TEST_F(OptionsSheet, TabGoesFromATypedSubnetToAddAndSpaceAddsIt) {
    Run([](COptionsSheet& sheet) {
        QWidget& page = *ShowPage(sheet, "Network");
        TypeSubnet(page, "010.0.0.0", "255.0.0.0");
        QTest::keyClick(sheet.focusWidget(), Qt::Key_Tab);
        auto* add = qobject_cast<QPushButton*>(sheet.focusWidget());
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->text(), "A&dd");
        QTest::keyClick(add, Qt::Key_Space);
        EXPECT_EQ(page.findChild<QTreeWidget*>()->topLevelItemCount(), 1);
        ClickButton(sheet, "Cancel");
    });
}

// The figure depends on the machine, so this runs only when asked:
// dialogs_tests --gtest_also_run_disabled_tests --gtest_filter='*TheSheetOpens*'
TEST_F(OptionsSheet, DISABLED_TheSheetOpensWithin200Milliseconds) {
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        Run([&timer](COptionsSheet& sheet) {
            const qint64 elapsed = timer.elapsed();
            std::printf("opening the sheet: %lld ms\n", elapsed);
            EXPECT_LT(elapsed, 200);
            ClickButton(sheet, "Cancel");
        });
    }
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
        ShowPage(sheet, "Advanced", false);
        EXPECT_EQ(sheet.Tabs()->currentWidget(), &network);
        TypeSubnet(network, "10.0.0.0", "255.0.0.0");

        dialogs.ExpectBox("between 1 and 65536");
        SetAdvanced(*ShowPage(sheet, "Advanced"), "Maximum TCP buffer length (Bytes)", 65537);
        ClickButton(sheet, "OK");
        ASSERT_TRUE(sheet.isVisible());
        SetAdvanced(*ShowPage(sheet, "Advanced"), "Maximum TCP buffer length (Bytes)", 65536);

        QWidget& email = *ShowPage(sheet, "Email");
        email.findChildren<QRadioButton*>().at(1)->click();
        email.findChildren<QLineEdit*>().at(0)->setText("  ");
        dialogs.ExpectBox("Please enter SMTP server IP address or host name.");
        ShowPage(sheet, "Block", false);
        EXPECT_EQ(sheet.Tabs()->currentWidget(), &email);
        email.findChildren<QLineEdit*>().at(0)->setText("mail.example");

        QWidget& webTrends = *ShowPage(sheet, "WebTrends");
        webTrends.findChild<QLineEdit*>("folder")->setText("/nowhere/at/all");
        dialogs.ExpectBox("cannot be written");
        ShowPage(sheet, "Network", false);
        EXPECT_EQ(sheet.Tabs()->currentWidget(), &webTrends);
        webTrends.findChild<QLineEdit*>("folder")->clear();

        QWidget& helpers = *ShowPage(sheet, "Helpers");
        helpers.findChildren<QLineEdit*>().at(1)->setText("\"$(ServerName)\"; rm -rf ~");
        dialogs.ExpectBox("may not hold \";\"");
        ClickButton(sheet, "OK");
        ASSERT_TRUE(sheet.isVisible());
        helpers.findChildren<QLineEdit*>().at(1)->setText("\"$(ServerName)");
        dialogs.ExpectBox("not closed");
        ClickButton(sheet, "OK");
        helpers.findChildren<QLineEdit*>().at(1)->setText("-l admin $(ServerName)");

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

TEST_F(OptionsSheet, TheCommunicationsPageStoresThePortsAndAKeyTypedTwice) {
    Run([](COptionsSheet& sheet) {
        QWidget& page = *ShowPage(sheet, "Communications");
        EXPECT_EQ(page.findChild<QLabel*>()->text().toStdString(),
                  "QZ central agent is not installed on this computer");
        EXPECT_EQ(page.findChild<QSpinBox*>(), nullptr);
        ClickButton(sheet, "Cancel");
    });

    ASSERT_TRUE(app.Console().StartConsoleClient({.program = "/bin/sleep", .arguments = {"60"}}));
    const std::string typed = "6B65792D6F6E6521";
    Run([&](COptionsSheet& sheet) {
        QWidget& page = *ShowPage(sheet, "Communications");
        page.findChild<QSpinBox*>("port")->setValue(7000);
        page.findChild<QSpinBox*>("desktopPort")->setValue(1681);
        EXPECT_EQ(page.findChild<QSpinBox*>("port")->minimum(), 1);
        dialogs.Expect([&](QDialog& dialog) {
            auto* form = dialog.findChild<QComboBox*>();
            const QList<QLineEdit*> fields = dialog.findChildren<QLineEdit*>();
            EXPECT_EQ(fields[0]->echoMode(), QLineEdit::Password);
            fields[0]->setText(QString::fromStdString(typed));
            fields[1]->setText("0A");
            // A key that is no text cannot be shown as characters.
            dialogs.ExpectBox("Invalid encryption key entered");
            form->setCurrentIndex(0);
            EXPECT_EQ(form->currentIndex(), 1);
            fields[1]->setText(QString::fromStdString(typed));
            form->setCurrentIndex(0);
            EXPECT_EQ(fields[0]->text(), "key-one!");
            fields[1]->setText("key-one!x");
            dialogs.ExpectBox("Invalid encryption key entered");
            ClickButton(dialog, "OK");
            ASSERT_TRUE(dialog.isVisible());
            fields[1]->setText("key-one?");
            dialogs.ExpectBox("Please re-enter encryption key");
            ClickButton(dialog, "OK");
            fields[1]->setText("key-one!");
            ClickButton(dialog, "OK");
        });
        ClickButton(page, "Key");
        ClickButton(sheet, "OK");
    });
    const CRegProfile& settings = app.Settings();
    EXPECT_EQ(settings.GetInt("Enterprise", "Port", 0), 7000);
    EXPECT_EQ(settings.GetInt("Enterprise", "CCPort", 0), 1681);
    EXPECT_EQ(FormatEncryptionKey(LoadEncryptionKey(settings, CBlowfish(settings)), KeyForm::Characters), "key-one!");
    EXPECT_EQ(ReadText(rig.home.TraceFile()).find(typed), std::string::npos);
    EXPECT_EQ(SettingsText().find("key-one"), std::string::npos);
}

}  // namespace
}  // namespace ql::test
