#include <gmock/gmock.h>

#include <QLabel>
#include <QListWidget>

#include "views/content/HtmlView.h"
#include "views/support/ViewsFixture.h"

namespace ql::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class QuickBlockerTest : public ViewsFixture {
protected:
    /// The clients of the leaves of a tree, by name.
    std::vector<std::string> ClientsIn(CTreeMDB& store) {
        std::vector<std::string> names;
        for (const NodeId leaf : store.ListLeaves(kRootNode, 0)) {
            names.push_back(app.Data().clients.GetNameById(store.GetLeafRecord(leaf)->client));
        }
        return names;
    }
    /// Opens Define Blocker on the shown log and answers it.
    bool DefineBlocker(std::function<void(QDialog&)> answer) {
        dialogs.Expect(std::move(answer));
        return ChooseFromContextMenu(content->Log(), "Define Blocker");
    }
    static QListWidget& Pairs(QDialog& dialog) { return *dialog.findChild<QListWidget*>(); }
    /// The page view shows a web session; these tests read its log as text.
    bool SelectFirstPageAsText() {
        if (!clients->SelectFirstSession()) return false;
        auto* page = content->findChild<CHTMLView*>();
        return !page || !page->isVisible() || ChooseFromContextMenu(*page, "Unformatted View");
    }
};

TEST_F(QuickBlockerTest, ABlockerForTheShownSessionStopsItsClientOnly) {
    Replay(WebPage("/index.html", 5));
    ASSERT_TRUE(SelectFirstPageAsText());
    ASSERT_TRUE(Shows("GET /index.html"));

    ASSERT_TRUE(DefineBlocker([](QDialog& dialog) {
        EXPECT_THAT(ColumnTexts(*Pairs(dialog).model(), 0),
                    ElementsAre("10.0.0.5 <-> www.example", "10.0.0.5 <-> Any Station", "Any Station <-> www.example",
                                "Any Station <-> Any Station"));
        EXPECT_EQ(dialog.findChild<QLabel*>()->text(),
                  "Block HTTP (World Wide Web) for the specific client and server.");
        Screenshot(dialog, "define-blocker");
        ClickButton(dialog, "OK");
    }));
    ASSERT_TRUE(dialogs.AllAnswered());

    Replay(WebPage("/again", 5) + WebPage("/other", 7));
    EXPECT_THAT(ClientsIn(app.Data().trees.Blocks()), ElementsAre("10.0.0.5"));
    EXPECT_THAT(ClientsIn(app.Data().trees.Sessions()), ElementsAre("10.0.0.5", "10.0.0.7"));
}

TEST_F(QuickBlockerTest, AFailedDefinitionIsShownAndTheDialogStaysOpen) {
    Replay(WebPage("/index.html", 5));
    ASSERT_TRUE(SelectFirstPageAsText());
    ASSERT_TRUE(Shows("GET /index.html"));
    app.GetEngine().rules.GetFile().Open()->Execute(
        "CREATE TRIGGER Unwritable BEFORE INSERT ON Events BEGIN SELECT RAISE(FAIL, 'disk full'); END");

    bool stayedOpen = false;
    ASSERT_TRUE(DefineBlocker([&](QDialog& dialog) {
        Pairs(dialog).setCurrentRow(3);
        dialogs.Expect([](QDialog& box) {
            const std::string text = static_cast<QMessageBox&>(box).text().toStdString();
            EXPECT_THAT(text, HasSubstr("could not be defined"));
            EXPECT_THAT(text, HasSubstr("disk full"));
            ClickButton(box, "OK");
        });
        ClickButton(dialog, "OK");
        stayedOpen = dialog.isVisible();
        ClickButton(dialog, "Cancel");
    }));
    EXPECT_TRUE(stayedOpen);
    Replay(WebPage("/again", 5));
    EXPECT_TRUE(app.Data().trees.Blocks().IsEmpty());
}

TEST_F(QuickBlockerTest, AMessageIsBlockedOnlyThroughItsSession) {
    Replay(WebPage("/index.html", 5));
    ASSERT_TRUE(SelectFirstPageAsText());
    ASSERT_TRUE(Shows("GET /index.html"));
    ASSERT_TRUE(FindAction(*content, "Define Blocker")->isEnabled());

    EventRecord mail = FtpSession("sender", 0, 77);
    mail.sessionType = SessionType::Smtp;
    clients->Select(File(mail));
    EXPECT_FALSE(ChooseFromContextMenu(content->Log(), "Define Blocker"));
}

}  // namespace
}  // namespace ql::test
