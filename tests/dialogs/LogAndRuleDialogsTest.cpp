#include <gmock/gmock.h>

#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <fstream>
#include <map>
#include <sstream>

#include "app/workspace/WorkspaceFiles.h"
#include "controls/support/AppFixture.h"
#include "dialogs/DeleteLogsSheet.h"
#include "dialogs/ExpressDefBlockDlg.h"

namespace ql::test {
namespace {

using testing::ElementsAre;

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
    Replay(WebPage("/a", 1) + WebPage("/b", 2));
    dialogs.Expect([](QDialog& sheet) {
        auto& clients = *sheet.findChild<QListWidget*>();
        ASSERT_EQ(clients.count(), 2);
        clients.item(1)->setCheckState(Qt::Unchecked);
        sheet.findChild<QTabWidget*>()->setCurrentIndex(2);
        for (QRadioButton* choice : sheet.findChildren<QRadioButton*>()) {
            if (choice->text() == "Delete &all") choice->click();
        }
        EXPECT_EQ(sheet.windowTitle(), "Delete all log files");
        Screenshot(sheet, "delete-logs");
        ClickButton(sheet, "OK");
    });
    RunDeleteLogFiles(app, nullptr);
    EXPECT_THAT(LoggedClients(), ElementsAre("10.0.0.2"));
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
    for (int i = 0; i < 2; ++i) dialogs.ExpectBox("view-only mode");
    RunDeleteLogFiles(viewing, nullptr);
    EXPECT_FALSE(RunDefineBlocker(viewing, SubjectOfLeaf(session), nullptr));
    EXPECT_TRUE(dialogs.AllAnswered());
    viewer.app.reset();
    EXPECT_EQ(Contents(copy), before);
    EXPECT_EQ(Contents(viewer.home.SettingsFile().parent_path()).at(viewer.home.SettingsFile().string()),
              settings.at(viewer.home.SettingsFile().string()));
}

}  // namespace
}  // namespace ql::test
