#include <gmock/gmock.h>

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <fstream>
#include <map>
#include <sstream>

#include "app/workspace/WorkspaceFiles.h"
#include "controls/CheckRows.h"
#include "controls/support/AppFixture.h"
#include "dialogs/CustomizeUrlListDlg.h"
#include "dialogs/DeleteLogsSheet.h"
#include "dialogs/ExpressDefBlockDlg.h"
#include "dialogs/NTAccountDlg.h"
#include "dialogs/OptionDialogs.h"
#include "dialogs/StationDialogs.h"
#include "dialogs/UrlCategoryDlgs.h"

namespace ql::test {
namespace {

using testing::ElementsAre;

/// The enabled button with that text.
bool FindButton(const QWidget& within, const QString& text) {
    for (const QPushButton* button : within.findChildren<QPushButton*>()) {
        if (button->text().remove('&') == text && button->isEnabled()) return true;
    }
    return false;
}

/// Every file below the folder with a digest of its bytes.
std::map<std::string, size_t> Contents(const Path& folder) {
    std::map<std::string, size_t> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ostringstream bytes;
        bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
        files[entry.path().string()] = std::hash<std::string>{}(bytes.str());
    }
    return files;
}

class LogAndRuleDialogs : public AppFixture {
protected:
    std::vector<std::string> LoggedClients() {
        std::vector<std::string> names;
        CTreeMDB& sessions = app.Data().trees.Sessions();
        for (const NodeId leaf : sessions.ListLeaves(kRootNode, 0)) {
            names.push_back(app.Data().clients.GetNameById(sessions.GetLeafRecord(leaf)->client));
        }
        return names;
    }
};

TEST_F(LogAndRuleDialogs, DeleteLogFilesTakesTheCheckedClientsOnlyAndDeleteAllTakesTodaysSessions) {
    // The tree holds 10.0.0.9 first; the list sorts by name.
    Replay(WebPage("/b", 9) + WebPage("/a", 10));
    dialogs.Expect([](QDialog& sheet) {
        auto& clients = *sheet.findChild<CheckRowsView*>();
        ASSERT_THAT(ColumnTexts(*clients.model(), 0), ElementsAre("10.0.0.10", "10.0.0.9"));
        ClickRow(clients, clients.model()->index(1, 0));
        QTest::keyClick(&clients, Qt::Key_Space);
        EXPECT_FALSE(clients.Rows()->IsChecked(1));
        sheet.findChild<QTabWidget*>()->setCurrentIndex(2);
        for (QRadioButton* choice : sheet.findChildren<QRadioButton*>()) {
            if (choice->text() == "Delete &all") choice->click();
        }
        EXPECT_EQ(sheet.windowTitle(), "Delete all log files");
        Screenshot(sheet, "delete-logs");
        ClickButton(sheet, "OK");
    });
    RunDeleteLogFiles(app, nullptr);
    EXPECT_THAT(LoggedClients(), ElementsAre("10.0.0.9"));
    EXPECT_EQ(app.GetOptions().deleteLogsDays, 10) << "Delete all keeps the stored age";
}

TEST_F(LogAndRuleDialogs, AViewedWorkspaceRefusesEveryChangeAndStaysAsItWas) {
    Replay(WebPage("/a", 1));
    const Path copy = rig.folder.Get() / "copy";
    ASSERT_TRUE(SaveWorkspaceAs(app.Data(), copy, {}));
    const CTreeMDB& sessions = app.Data().trees.Sessions();
    const EventRecord session = *sessions.GetLeafRecord(sessions.ListLeaves(kRootNode, 0).front());

    const auto before = Contents(copy);
    TestApp viewer;
    CKTAApp& viewing = viewer.Start({.viewedFolder = copy});
    const auto settings = Contents(viewer.home.SettingsFile().parent_path());
    for (int i = 0; i < 9; ++i) dialogs.ExpectBox("view-only mode");
    RunDeleteLogFiles(viewing, nullptr);
    EXPECT_FALSE(RunDefineBlocker(viewing, SubjectOfLeaf(session), nullptr));
    EXPECT_FALSE(RunNTAccountDlg(viewing, nullptr));
    EXPECT_FALSE(RunActiveContentRulesDlg(
        viewing, [](QWidget*, int) { ADD_FAILURE(); }, nullptr));
    UserViewChanges changes;
    EXPECT_FALSE(RunUserIdOptionsDlg(viewing, nullptr, changes));
    const std::optional<StationInfo> client = viewing.Data().clients.GetStation(session.client);
    ASSERT_TRUE(client);
    EXPECT_FALSE(RunChangeMacAddress(viewing, client->ip, client->mac, {}, nullptr));
    EXPECT_FALSE(RunSetNickname(viewing, StationSide::Client, session.client, nullptr));
    EXPECT_FALSE(RunCheckRouter(viewing, nullptr));
    EXPECT_FALSE(
        RunDefineUrlCategories(viewing, {.url = "http://www.example/", .site = "www.example", .path = "/"}, nullptr));
    EXPECT_TRUE(dialogs.AllAnswered());
    // The URL list opens to be read only: OK writes nothing.
    dialogs.Expect([](QDialog& list) {
        ASSERT_TRUE(WaitFor([&] { return static_cast<CCustomizeUrlListDlg&>(list).IsLoaded(); }));
        EXPECT_FALSE(FindButton(list, "Add..."));
        ClickButton(list, "OK");
    });
    EXPECT_FALSE(RunCustomizeUrlList(viewing, nullptr));
    EXPECT_TRUE(dialogs.AllAnswered());
    viewer.app.reset();
    EXPECT_EQ(Contents(copy), before);
    EXPECT_EQ(Contents(viewer.home.SettingsFile().parent_path()).at(viewer.home.SettingsFile().string()),
              settings.at(viewer.home.SettingsFile().string()));
}

}  // namespace
}  // namespace ql::test
