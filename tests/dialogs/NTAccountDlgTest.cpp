#include <gmock/gmock.h>

#include <pwd.h>
#include <unistd.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <fstream>
#include <sstream>

#include "app/startup/NTAccount.h"
#include "controls/support/AppFixture.h"
#include "dialogs/NTAccountDlg.h"

namespace ql::test {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr const char* kGoodPassword = "Sesame-7421";
/// Set in a child run of this program whose accounts come from nss_wrapper.
constexpr const char* kListedAccounts = "NSS_WRAPPER_PASSWD";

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
    /// Chooses the user and types the password twice.
    static void Fill(QDialog& dialog, const QString& password, const QString& confirmation,
                     const QString& name = "root") {
        auto& user = *dialog.findChild<QComboBox*>();
        user.setCurrentIndex(user.findText(name, Qt::MatchEndsWith));
        ASSERT_GE(user.currentIndex(), 0) << name.toStdString();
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

/// The accounts of the machine as nss_wrapper lists them to a child run of this program: qz-admin is in group sudo,
/// qz-user is not; both are ordinary accounts.
class NTAccountOfListedUsers : public NTAccountDlgTest {
protected:
    void SetUp() override {
        if (!getenv(kListedAccounts)) GTEST_SKIP() << "runs under the accounts of the test NTAccountListedUsers";
    }
};

TEST_F(NTAccountOfListedUsers, ANonAdministratorAndAWrongPasswordAreRefusedAndASudoMemberIsStored) {
    struct Attempt {
        QString user;
        QString password;
    };
    for (const Attempt& attempt : {Attempt{"qz-user", kGoodPassword}, Attempt{"qz-admin", "wrong-7421"}}) {
        dialogs.Expect([&](QDialog& dialog) {
            Fill(dialog, attempt.password, attempt.password, attempt.user);
            dialogs.ExpectBox("Username/domain/password combination is invalid");
            ClickButton(dialog, "OK");
            EXPECT_TRUE(dialog.isVisible());
            ClickButton(dialog, "Cancel");
        });
        EXPECT_FALSE(RunNTAccountDlg(app, nullptr, pam.Get())) << attempt.user.toStdString();
        ASSERT_TRUE(dialogs.AllAnswered());
        EXPECT_FALSE(ReadNTAccount(app.Settings())) << attempt.user.toStdString();
    }

    dialogs.Expect([](QDialog& dialog) {
        Fill(dialog, kGoodPassword, kGoodPassword, "qz-admin");
        ClickButton(dialog, "OK");
    });
    EXPECT_TRUE(RunNTAccountDlg(app, nullptr, pam.Get()));
    ASSERT_TRUE(dialogs.AllAnswered());
    const std::optional<NTAccount> stored = ReadNTAccount(app.Settings());
    ASSERT_TRUE(stored);
    EXPECT_THAT(stored->account, testing::EndsWith("\\qz-admin"));
    EXPECT_THAT(FileText(rig.home.SettingsFile()), Not(HasSubstr("Sesame")));
    EXPECT_THAT(FileText(rig.home.TraceFile()), Not(HasSubstr("Sesame")));

    dialogs.Expect([](QDialog& dialog) {
        EXPECT_THAT(dialog.findChild<QComboBox*>()->currentText().toStdString(), HasSubstr("qz-admin"));
        for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>()) EXPECT_TRUE(edit->text().isEmpty());
        ClickButton(dialog, "Cancel");
    });
    EXPECT_FALSE(RunNTAccountDlg(app, nullptr, pam.Get()));
    ASSERT_TRUE(dialogs.AllAnswered());
}

/// Runs the test above in a child of this program that nss_wrapper gives accounts of its own, beside the one it
/// runs under.
TEST(NTAccountListedUsers, RunsUnderAccountsOfTheirOwn) {
    if (getenv(kListedAccounts)) GTEST_SKIP();
    const TempFolder accounts;
    const passwd* self = getpwuid(getuid());
    ASSERT_TRUE(self);
    WriteText(accounts.Get() / "passwd", Format("%s:x:%d:%d::%s:/bin/sh\nqz-admin:x:1001:1001::/nonexistent:/bin/sh\n"
                                                "qz-user:x:1002:1002::/nonexistent:/bin/sh\n",
                                                self->pw_name, self->pw_uid, self->pw_gid, self->pw_dir));
    WriteText(accounts.Get() / "group",
              Format("self:x:%d:\nsudo:x:27:qz-admin\nqz-admin:x:1001:\nqz-user:x:1002:\n", self->pw_gid));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", "libnss_wrapper.so");
    environment.insert(kListedAccounts, QString::fromStdString((accounts.Get() / "passwd").string()));
    environment.insert("NSS_WRAPPER_GROUP", QString::fromStdString((accounts.Get() / "group").string()));
    // A build with AddressSanitizer wants its own library first; this one only answers account lookups.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    // Nor may a library be opened with RTLD_DEEPBIND under AddressSanitizer.
    environment.insert("NSS_WRAPPER_DISABLE_DEEPBIND", "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=NTAccountOfListedUsers.*"});
    ASSERT_TRUE(child.waitForFinished(120'000));
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_THAT(output, HasSubstr("[  PASSED  ] 1 test")) << output;
    EXPECT_THAT(output, Not(HasSubstr("SKIPPED"))) << output;
}

}  // namespace
}  // namespace ql::test
