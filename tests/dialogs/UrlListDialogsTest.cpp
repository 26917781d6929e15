/*
 * Covers site classification, the cancellable host lookup and the dialog for categorized URLs. The
 * dialog tests share a fixture that files URLs in the rules, queues answers for the dialogs, and
 * then runs the list modally. Afterwards they compare what was stored with what the engine
 * answers, since OK has to change both and Cancel neither. Handlers for inner dialogs are queued
 * before the click that opens them.
 */
#include <gmock/gmock.h>

#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QScrollBar>
#include <atomic>

#include "controls/CheckRows.h"
#include "controls/support/AppFixture.h"
#include "dialogs/CustomizeUrlListDlg.h"
#include "dialogs/FindSiteDlg.h"

namespace ql::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Bit 9, which is the 512 written as Category1 by the bulk insert further down.
const UrlCategories kGames{1U << 9, 0};
// Bit 10, matching row 10 of the category list, which a later test ticks to get this value.
const UrlCategories kNews{1U << 10, 0};

TEST(ClassifySite, TakesHostNamesAndDottedAddressesOnly) {
    const struct {
        std::string site;
        bool valid;
        bool isAddress;
    } cases[] = {
        {"www.example.org", true, false}, {"10.0.0.1", true, true},  {"010.0.0.1", false, false},
        {"300.0.0.1", false, false},      {"", false, false},        {"exa mple.org", false, false},
        {"a\"b.org", false, false},       {"a'b.org", false, false}, {std::string(10000, 'a'), false, false},
        {"1234", false, false},
    };
    for (const auto& [site, valid, isAddress] : cases) {
        const SiteClass found = ClassifySite(site);
        EXPECT_EQ(found.valid, valid) << site.substr(0, 40);
        EXPECT_EQ(found.isAddress, isAddress) << site.substr(0, 40);
    }
}

TEST(FindSite, ResolvesFailsAndDropsAnAnswerAfterCancel) {
    EXPECT_THAT(RunFindSite("localhost", nullptr).addresses, testing::Contains(Ipv4Address(127, 0, 0, 1)));

    // The injected resolver returns a failure at once, so the outcome doesn't depend on the
    // network, and its text must reach the result unchanged.
    CFindSiteDlg failing("nowhere.invalid", nullptr, [](const std::string&) {
        return HostAddresses{.addresses = {}, .failure = "Name or service not known"};
    });
    failing.exec();
    EXPECT_EQ(failing.Result().outcome, FindSiteOutcome::Failed);
    EXPECT_EQ(failing.Result().failure, "Name or service not known");

    // Both flags are shared and captured by value, because the resolver is still running after the
    // dialog is gone and must not refer to anything the dialog owned.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto answered = std::make_shared<std::atomic<bool>>(false);
    {
        CFindSiteDlg slow("slow.example", nullptr, [release, answered](const std::string&) {
            while (!*release) std::this_thread::sleep_for(5ms);
            *answered = true;
            return HostAddresses{.addresses = {Ipv4Address(1, 2, 3, 4)}, .failure = {}};
        });
        // Cancels after 100 ms, while release is still false, so the lookup can't have answered
        // yet.
        QTimer::singleShot(100, &slow, [&slow] { ClickButton(slow, "Cancel"); });
        slow.exec();
        EXPECT_EQ(slow.Result().outcome, FindSiteOutcome::Cancelled);
    }
    *release = true;
    // Release is set after the inner scope has destroyed the dialog, which guarantees that the
    // answer comes too late. Waiting for answered makes sure the resolver got that far before
    // events are processed.
    ASSERT_TRUE(WaitFor([&] { return answered->load(); }));
    QCoreApplication::processEvents();  // the late answer finds no dialog
}

class UrlListDialogsTest : public AppFixture {
protected:
    // Stores a user-defined URL with one fixed address and empty default categories. A failed
    // ASSERT here leaves just this helper, so the calling test carries on.
    void File(const std::string& site, const std::string& path, UrlCategories categories) {
        ASSERT_TRUE(app.GetEngine().rules.FileUserUrl({.site = site,
                                                       .path = path,
                                                       .addresses = {Ipv4Address(10, 0, 0, 80)},
                                                       .categories = categories,
                                                       .defaultCategories = {},
                                                       .userDefined = true}));
    }
    UrlCategories EngineSays(const std::string& url) { return app.GetEngine().contentEngines.GetURLCategories(url); }
    static QListView& List(QDialog& dialog) { return *dialog.findChild<QListView*>(); }
    /// Answers the URL list once it is read.
    void ExpectList(std::function<void(QDialog&)> answer) {
        dialogs.Expect([answer = std::move(answer)](QDialog& dialog) {
            // The list is filled after the dialog opens, so rows can't be relied on before
            // IsLoaded. On a timeout the ASSERT returns from the handler and the answer isn't run.
            ASSERT_TRUE(WaitFor([&] { return static_cast<CCustomizeUrlListDlg&>(dialog).IsLoaded(); }));
            answer(dialog);
        });
    }
    static void SelectRow(QDialog& dialog, int row) {
        List(dialog).setCurrentIndex(List(dialog).model()->index(row, 0));
    }
    /// Answers URL Properties with the text.
    void ExpectProperties(const QString& text) {
        // Captures the text by value, since the handler runs after this function has returned.
        dialogs.Expect([text](QDialog& properties) {
            properties.findChild<QLineEdit*>()->setText(text);
            ClickButton(properties, "OK");
        });
    }
};

TEST_F(UrlListDialogsTest, ACorrectedUrlKeepsItsCategoriesAndTheOldOneGoesAtOk) {
    File("www.example", "/games/", kGames);
    ExpectList([this](QDialog& dialog) {
        EXPECT_THAT(ColumnTexts(*List(dialog).model(), 0), ElementsAre("http://www.example/games/"));
        // Only the path changes: no address source is offered, and the addresses stay.
        ExpectProperties("http://www.example/play/");
        ClickButton(dialog, "Properties...");
        EXPECT_THAT(ColumnTexts(*List(dialog).model(), 0), ElementsAre("http://www.example/play/"));
        EXPECT_EQ(EngineSays("http://www.example/games/x"), kGames) << "nothing changes before OK";
        Screenshot(dialog, "customize-url-list");
        ClickButton(dialog, "OK");
    });
    EXPECT_TRUE(RunCustomizeUrlList(app, nullptr));
    ASSERT_TRUE(dialogs.AllAnswered());

    const std::vector<CUrlEntry> stored = app.GetEngine().rules.ReadUserUrls();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].path, "/play/");
    EXPECT_EQ(stored[0].categories, kGames);
    EXPECT_EQ(stored[0].addresses, std::vector{Ipv4Address(10, 0, 0, 80)});
    EXPECT_EQ(EngineSays("http://www.example/play/x"), kGames);
    // The old path no longer matches anything, which shows that the entry was replaced and not
    // duplicated.
    EXPECT_EQ(EngineSays("http://www.example/games/x"), UrlCategories{});
}

TEST_F(UrlListDialogsTest, AFailedWriteChangesNeitherTheFileNorTheEngineAndKeepsTheDialogOpen) {
    File("a.example", "/", kGames);
    File("b.example", "/", kNews);
    // Makes updates of URLs fail while deletes still succeed, so the save breaks halfway. In
    // SQLite, RAISE(FAIL) doesn't undo earlier changes or end the transaction, so the rollback has
    // to come from the saving code.
    app.GetEngine().rules.GetFile().Open()->Execute(
        "CREATE TRIGGER Full BEFORE UPDATE ON URLs BEGIN SELECT RAISE(FAIL, 'disk full'); END");
    bool stayedOpen = false;
    ExpectList([&](QDialog& dialog) {
        SelectRow(dialog, 1);
        dialogs.ExpectBox("Remove the URL\nhttp://b.example/?", QMessageBox::Yes);
        ClickButton(dialog, "Remove");
        // With b.example removed, a.example is the row left. Clearing its categories is what needs
        // the UPDATE that the trigger rejects.
        SelectRow(dialog, 0);
        ClickButton(dialog, "Clear All");
        dialogs.Expect([](QDialog& box) {
            EXPECT_THAT(static_cast<QMessageBox&>(box).text().toStdString(), HasSubstr("disk full"));
            ClickButton(box, "OK");
        });
        ClickButton(dialog, "OK");
        // Read after the error box has been answered inside the click on OK, and before Cancel
        // closes the dialog.
        stayedOpen = dialog.isVisible();
        ClickButton(dialog, "Cancel");
    });
    EXPECT_FALSE(RunCustomizeUrlList(app, nullptr));
    ASSERT_TRUE(dialogs.AllAnswered());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(app.GetEngine().rules.ReadUserUrls().size(), 2U) << "the removal was rolled back with the update";
    EXPECT_EQ(EngineSays("http://a.example/"), kGames);
    EXPECT_EQ(EngineSays("http://b.example/"), kNews);
}

TEST_F(UrlListDialogsTest, AnAddedSiteTypedAsAnAddressNeedsNoAddressDialogAndABadUrlIsRefused) {
    ExpectList([this](QDialog& dialog) {
        dialogs.Expect([this](QDialog& properties) {
            auto& edit = *properties.findChild<QLineEdit*>();
            edit.setText("http://bad site/\"x\"");
            dialogs.ExpectBox("Please type a valid URL address.");
            ClickButton(properties, "OK");
            // The refused text leaves the same dialog open, so the handler can correct it in
            // place.
            EXPECT_TRUE(properties.isVisible());
            edit.setText("http://192.168.1.9/docs/");
            for (QRadioButton* radio : properties.findChildren<QRadioButton*>()) EXPECT_FALSE(radio->isEnabled());
            ClickButton(properties, "OK");
        });
        ClickButton(dialog, "Add...");
        EXPECT_THAT(ColumnTexts(*List(dialog).model(), 0), ElementsAre("http://192.168.1.9/docs/"));
        CheckRowsModel& categories = *dialog.findChild<CheckRowsView*>()->Rows();
        // No row is selected first, so the tick has to land on the URL just added.
        categories.setData(categories.index(10), Qt::Checked, Qt::CheckStateRole);
        ClickButton(dialog, "OK");
    });
    EXPECT_TRUE(RunCustomizeUrlList(app, nullptr));
    ASSERT_TRUE(dialogs.AllAnswered());
    const std::vector<CUrlEntry> stored = app.GetEngine().rules.ReadUserUrls();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].addresses, std::vector{Ipv4Address(192, 168, 1, 9)});
    EXPECT_EQ(stored[0].categories, kNews);
    EXPECT_EQ(EngineSays("http://192.168.1.9/docs/a"), kNews);
}

TEST_F(UrlListDialogsTest, AStepBackFromTheAddressesKeepsTheTypedUrlAndTheChosenSource) {
    const QString typed = "http://intranet.example/a/long/path/";
    ExpectList([&](QDialog& dialog) {
        dialogs.Expect([&](QDialog& properties) {
            properties.findChild<QLineEdit*>()->setText(typed);
            for (QRadioButton* radio : properties.findChildren<QRadioButton*>()) {
                if (radio->text().contains("manually")) radio->click();
            }
            // Answers are used in the order queued: first the address dialog, which is cancelled,
            // then the URL dialog that comes back. Both must be in place before OK is clicked
            // below.
            dialogs.Expect([](QDialog& addresses) { ClickButton(addresses, "Cancel"); });
            dialogs.Expect([&](QDialog& again) {
                EXPECT_EQ(again.findChild<QLineEdit*>()->text(), typed);
                for (QRadioButton* radio : again.findChildren<QRadioButton*>()) {
                    // Holds for both kinds of button: the manual source is checked and the others
                    // aren't.
                    EXPECT_EQ(radio->isChecked(), radio->text().contains("manually")) << radio->text().toStdString();
                }
                ClickButton(again, "Cancel");
            });
            ClickButton(properties, "OK");
        });
        ClickButton(dialog, "Add...");
        EXPECT_EQ(List(dialog).model()->rowCount(), 0);
        ClickButton(dialog, "Cancel");
    });
    EXPECT_FALSE(RunCustomizeUrlList(app, nullptr));
    ASSERT_TRUE(dialogs.AllAnswered());
}

TEST_F(UrlListDialogsTest, EveryCategoryNameFitsBesideTheListEmptyOrNot) {
    const auto fits = [](QDialog& dialog) {
        Present(dialog);
        // Delivers pending layout requests now, so the scroll bar's visibility reflects the final
        // geometry.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return !dialog.findChild<CheckRowsView*>()->horizontalScrollBar()->isVisible();
    };
    ExpectList([&](QDialog& dialog) {
        EXPECT_TRUE(fits(dialog)) << "with the line of guidance";
        ClickButton(dialog, "Cancel");
    });
    EXPECT_FALSE(RunCustomizeUrlList(app, nullptr));
    // The second run has a URL in the list, so the categories are measured without the guidance
    // line shown for an empty list.
    File("www.example", "/games/", kGames);
    ExpectList([&](QDialog& dialog) {
        EXPECT_TRUE(fits(dialog)) << "with a URL";
        ClickButton(dialog, "Cancel");
    });
    EXPECT_FALSE(RunCustomizeUrlList(app, nullptr));
    ASSERT_TRUE(dialogs.AllAnswered());
}

TEST_F(UrlListDialogsTest, OneHundredThousandUrlsOpenQuickly) {
    {
        const std::unique_ptr<Database> database = app.GetEngine().rules.GetFile().Open();
        // One transaction spans all 200,000 inserts, two per URL, which avoids a commit for each.
        // The scope closes the connection before the dialog reads the data.
        Transaction transaction(*database);
        for (int i = 0; i < 100000; ++i) {
            const int64_t id = database->Insert(
                "INSERT INTO URLs (Site, Path, Category1, Category2, DefaultCategory1, DefaultCategory2, UserDefined) "
                "VALUES (?, '/', 512, 0, 0, 0, 1)",
                {Format("site%06d.example", i)});
            database->Execute("INSERT INTO UrlIpAddresses (UrlId, Byte1, Byte2, Byte3, Byte4) VALUES (?, 10, 0, 0, 1)",
                              {id});
        }
        transaction.Commit();
    }
    const auto since = [](Duration start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::Monotonic() - start);
    };
    const Duration start = Clock::Monotonic();
    CCustomizeUrlListDlg dialog(app, nullptr);
    dialog.show();
    QCoreApplication::processEvents();
    // Covers construction, show and one pass of the event loop, but not the loading of the rows.
    const auto shown = since(start);
    ASSERT_TRUE(WaitFor([&] { return dialog.IsLoaded(); }));
    const auto filled = since(start);
    EXPECT_EQ(List(dialog).model()->rowCount(), 100000);
    std::cout << "Customize Categorized URL List with 100,000 URLs: shown in " << shown.count() << " ms, filled in "
              << filled.count() << " ms\n";
    // Just the time to appear is bounded; the fill time is printed, and limited by WaitFor alone.
    EXPECT_LT(shown, 200ms);
}

}  // namespace
}  // namespace ql::test

namespace ql::test {
namespace {

// Removal and addition both happen before OK, while the engine still holds the filed entry with
// kGames. The entry added again must start from the removed one's default categories, which File
// left empty. The host is an address, so Add... asks for no further dialog.
TEST_F(UrlListDialogsTest, AUrlRemovedAndAddedAgainTakesTheRemovedEntrysDefaults) {
    File("192.0.2.1", "/g/", kGames);
    ExpectList([this](QDialog& dialog) {
        dialogs.ExpectBox("Remove the URL\nhttp://192.0.2.1/g/?", QMessageBox::Yes);
        ClickButton(dialog, "Remove");
        ExpectProperties("http://192.0.2.1/g/");
        ClickButton(dialog, "Add...");
        EXPECT_THAT(ColumnTexts(*List(dialog).model(), 0), ElementsAre("http://192.0.2.1/g/"));
        ClickButton(dialog, "OK");
    });
    EXPECT_TRUE(RunCustomizeUrlList(app, nullptr));
    ASSERT_TRUE(dialogs.AllAnswered());
    const std::vector<CUrlEntry> stored = app.GetEngine().rules.ReadUserUrls();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].categories, UrlCategories{}) << "not the user's categories that the engine still gave";
    EXPECT_EQ(stored[0].defaultCategories, UrlCategories{});
    EXPECT_EQ(EngineSays("http://192.0.2.1/g/x"), UrlCategories{});
}

}  // namespace
}  // namespace ql::test
