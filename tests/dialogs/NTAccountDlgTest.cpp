#include <gmock/gmock.h>

#include <QComboBox>
#include <QLineEdit>
#include <fstream>
#include <sstream>

#include "app/startup/NTAccount.h"
#include "controls/support/AppFixture.h"
#include "dialogs/NTAccountDlg.h"

namespace ql::test {
namespace {

using testing::HasSubstr;
using testing::Not;

std::string FileText(const Path& path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

class NTAccountDlgTest : public AppFixture {
protected:
    NTAccountDlgTest() {
        // PAM takes only the password "Sesame-7421"; every account may log on.
        WriteText(pam / "check", "#!/bin/sh\n[ \"$(tr -d '\\0')\" = Sesame-7421 ]\n");
        permissions(pam / "check", std::filesystem::perms::owner_all);
        WriteText(pam / "quenderlane", "auth required pam_exec.so quiet expose_authtok " + (pam / "check").string() +
                                           "\naccount required pam_permit.so\n");
    }
    /// Chooses root and types the password twice.
    static void Fill(QDialog& dialog, const QString& password, const QString& confirmation) {
        auto& user = *dialog.findChild<QComboBox*>();
        user.setCurrentIndex(user.findText("root", Qt::MatchEndsWith));
        const auto edits = dialog.findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 2);
        edits[0]->setText(password);
        edits[1]->setText(confirmation);
    }

    TempFolder pam;
};

TEST_F(NTAccountDlgTest, AWrongPasswordIsRefusedAndAGoodAccountIsStoredWithoutItsPasswordInClear) {
    dialogs.Expect([this](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QComboBox*>()->currentIndex(), -1);
        Fill(dialog, "Sesame-7421", "Sesame-742");
        dialogs.ExpectBox("Please re-enter password");
        ClickButton(dialog, "OK");
        Fill(dialog, "wrong-7421", "wrong-7421");
        dialogs.ExpectBox("Username/domain/password combination is invalid");
        ClickButton(dialog, "OK");
        EXPECT_TRUE(dialog.isVisible());
        Fill(dialog, "Sesame-7421", "Sesame-7421");
        Screenshot(dialog, "nt-account");
        ClickButton(dialog, "OK");
    });
    EXPECT_TRUE(RunNTAccountDlg(app, nullptr, pam.Get()));
    ASSERT_TRUE(dialogs.AllAnswered());
    const std::optional<NTAccount> stored = ReadNTAccount(app.Settings());
    ASSERT_TRUE(stored);
    EXPECT_THAT(stored->account, testing::EndsWith("\\root"));
    EXPECT_EQ(stored->password, "Sesame-7421");
    EXPECT_THAT(FileText(rig.home.SettingsFile()), Not(HasSubstr("Sesame")));
    EXPECT_THAT(FileText(rig.home.TraceFile()), Not(HasSubstr("Sesame")));

    dialogs.Expect([](QDialog& dialog) {
        EXPECT_THAT(dialog.findChild<QComboBox*>()->currentText().toStdString(), HasSubstr("root"));
        for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>()) EXPECT_TRUE(edit->text().isEmpty());
        ClickButton(dialog, "Cancel");
    });
    EXPECT_FALSE(RunNTAccountDlg(app, nullptr, pam.Get()));
    ASSERT_TRUE(dialogs.AllAnswered());
}

}  // namespace
}  // namespace ql::test
