#include <gmock/gmock.h>

#include <QLineEdit>
#include <QListView>
#include <QRadioButton>

#include "controls/CheckRows.h"
#include "dialogs/CustomizeUrlListDlg.h"
#include "views/content/HtmlView.h"
#include "views/support/ViewsFixture.h"

namespace ql::test {
namespace {

using testing::HasSubstr;

constexpr size_t kGames = 9;
const UrlCategories kGamesMask{1U << kGames, 0};

class UrlCategoryCommandsTest : public ViewsFixture {
protected:
    /// Shows the first web page as a page and opens the command of its menu.
    bool ChooseOnPage(const QString& command, std::function<void(QDialog&)> answer) {
        if (!clients->SelectFirstSession()) return false;
        auto* page = content->findChild<CHTMLView*>();
        if (!page || !page->isVisible()) return false;
        dialogs.Expect(std::move(answer));
        return ChooseFromContextMenu(*page, command);
    }
    static void Check(QDialog& dialog, const QString& category) {
        CheckRowsModel& rows = *dialog.findChild<CheckRowsView*>()->Rows();
        const QModelIndex row = rows.match(rows.index(0), Qt::DisplayRole, category, 1, Qt::MatchExactly).front();
        rows.setData(row, Qt::Checked, Qt::CheckStateRole);
    }
    /// Checks Games and gives OK, which fails with a box that says each of `texts`. True when the dialog stayed open,
    /// which Cancel then closes.
    bool GamesFailsAndStays(QDialog& dialog, std::vector<std::string> texts) {
        Check(dialog, "Games");
        dialogs.Expect([texts](QDialog& box) {
            const std::string text = static_cast<QMessageBox&>(box).text().toStdString();
            for (const std::string& part : texts) EXPECT_THAT(text, HasSubstr(part));
            ClickButton(box, "OK");
        });
        ClickButton(dialog, "OK");
        const bool stayed = dialog.isVisible();
        ClickButton(dialog, "Cancel");
        return stayed;
    }
    size_t Blocked() { return app.Data().trees.Blocks().ListLeaves(kRootNode, 0).size(); }
    /// Removes the only URL of the list and closes with the button.
    void RemoveTheUrl(const QString& close) {
        dialogs.Expect([close, this](QDialog& dialog) {
            ASSERT_TRUE(WaitFor([&] { return static_cast<CCustomizeUrlListDlg&>(dialog).IsLoaded(); }));
            auto& list = *dialog.findChild<QListView*>();
            ASSERT_EQ(list.model()->rowCount(), 1);
            EXPECT_EQ(list.currentIndex().data().toString(), "http://www.example/index.html");
            dialogs.ExpectBox("Remove the URL\nhttp://www.example/index.html?", QMessageBox::Yes);
            ClickButton(dialog, "Remove");
            EXPECT_EQ(list.model()->rowCount(), 0);
            ClickButton(dialog, close);
        });
        RunCustomizeUrlList(app, nullptr);
        ASSERT_TRUE(dialogs.AllAnswered());
    }
};

TEST_F(UrlCategoryCommandsTest, ASiteFiledUnderABlockedCategoryStaysBlockedUntilItsRemovalIsConfirmed) {
    Replay(WebPage("/index.html", 5));
    ASSERT_TRUE(ChooseOnPage("Define URL Blocker by Categories", [](QDialog& dialog) {
        Check(dialog, "Games");
        Screenshot(dialog, "url-blocker-by-category");
        ClickButton(dialog, "OK");
    }));
    ASSERT_TRUE(dialogs.AllAnswered());
    Replay(WebPage("/index.html", 5));
    ASSERT_EQ(Blocked(), 1U);

    RemoveTheUrl("Cancel");
    EXPECT_EQ(app.GetEngine().contentEngines.GetURLCategories("http://www.example/index.html"), kGamesMask);
    Replay(WebPage("/index.html", 5));
    EXPECT_EQ(Blocked(), 2U) << "Cancel leaves the site blocked";

    RemoveTheUrl("OK");
    EXPECT_EQ(app.GetEngine().contentEngines.GetURLCategories("http://www.example/index.html"), UrlCategories{});
    Replay(WebPage("/index.html", 5));
    EXPECT_EQ(Blocked(), 2U) << "the page loads once the removal is written";
}

TEST_F(UrlCategoryCommandsTest, DefineUrlCategoriesFilesTheSiteForTheServerAndSaysWhenItCannot) {
    Replay(WebPage("/index.html", 5));
    app.GetEngine().rules.GetFile().Open()->Execute(
        "CREATE TRIGGER Full BEFORE INSERT ON URLs BEGIN SELECT RAISE(FAIL, 'disk full'); END");
    bool stayedOpen = false;
    ASSERT_TRUE(ChooseOnPage("Define URL Categories", [&](QDialog& dialog) {
        const auto radios = dialog.findChildren<QRadioButton*>();
        ASSERT_EQ(radios.size(), 2);
        EXPECT_EQ(radios[0]->text(), "Use &single IP Address 10.0.0.80");
        EXPECT_TRUE(radios[0]->isChecked());
        stayedOpen = GamesFailsAndStays(dialog, {"disk full"});
    }));
    ASSERT_TRUE(dialogs.AllAnswered());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(app.GetEngine().contentEngines.GetURLCategories("http://www.example/index.html"), UrlCategories{})
        << "nothing half-done";

    app.GetEngine().rules.GetFile().Open()->Execute("DROP TRIGGER Full");
    ASSERT_TRUE(ChooseOnPage("Define URL Categories", [](QDialog& dialog) {
        Check(dialog, "Games");
        Screenshot(dialog, "define-url-categories");
        ClickButton(dialog, "OK");
    }));
    ASSERT_TRUE(dialogs.AllAnswered());
    EXPECT_EQ(app.GetEngine().contentEngines.GetURLCategories("http://www.example/index.html"), kGamesMask);
    const std::vector<CUrlEntry> filed = app.GetEngine().rules.ReadUserUrls();
    ASSERT_EQ(filed.size(), 1U);
    EXPECT_EQ(filed[0].site, "www.example");
    EXPECT_EQ(filed[0].categories, kGamesMask);
    EXPECT_EQ(filed[0].addresses, std::vector{Ipv4Address(10, 0, 0, 80)});
}

TEST_F(UrlCategoryCommandsTest, ABlockerWhoseUrlCannotBeFiledIsShownAndTheDialogStays) {
    Replay(WebPage("/index.html", 5));
    app.GetEngine().rules.GetFile().Open()->Execute(
        "CREATE TRIGGER Full BEFORE INSERT ON URLs BEGIN SELECT RAISE(FAIL, 'disk full'); END");
    bool stayedOpen = false;
    ASSERT_TRUE(ChooseOnPage("Define URL Blocker by Categories", [&](QDialog& dialog) {
        stayedOpen = GamesFailsAndStays(dialog, {"could not be defined", "disk full"});
    }));
    ASSERT_TRUE(dialogs.AllAnswered());
    EXPECT_TRUE(stayedOpen);
    Replay(WebPage("/index.html", 5));
    EXPECT_EQ(Blocked(), 0U);
}

TEST_F(UrlCategoryCommandsTest, ABlockerWithoutCategoriesIsRefusedAndTheDialogStays) {
    Replay(WebPage("/index.html", 5));
    ASSERT_TRUE(ChooseOnPage("Define URL Blocker by Categories", [this](QDialog& dialog) {
        dialogs.ExpectBox("Please assign at least one category to the URL.");
        ClickButton(dialog, "OK");
        EXPECT_TRUE(dialog.isVisible());
        ClickButton(dialog, "Cancel");
    }));
    ASSERT_TRUE(dialogs.AllAnswered());
    EXPECT_TRUE(app.GetEngine().rules.ReadUserUrls().empty());
}

}  // namespace
}  // namespace ql::test
