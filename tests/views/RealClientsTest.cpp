// What real clients sent, captured in a network namespace of their own and traced, as the content pane shows it.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Process.h"
#include "platform/support/TempFolder.h"
#include "views/content/HtmlView.h"
#include "views/mail/MailChild.h"
#include "views/mail/MailView.h"
#include "views/support/ViewsFixture.h"

namespace ql::test {
namespace {

namespace fs = std::filesystem;

class RealClientsTest : public ViewsFixture {
protected:
    RealClientsTest() : ViewsFixture(true) {}

    /// False when the clients cannot run here.
    bool Capture() {
        for (const char* tool : {"/usr/bin/unshare", "/usr/bin/tcpdump", "/usr/bin/curl", "/usr/bin/python3"}) {
            if (!fs::exists(tool)) return false;
        }
        if (geteuid() != 0) return false;
        const ProgramResult result =
            RunProgram({.program = "/usr/bin/unshare",
                        .arguments = {"-n", "/usr/bin/python3", QL_SOURCE_DIR "/tests/views/support/real_peers.py",
                                      rig.folder.Get().string()}},
                       60s);
        EXPECT_TRUE(result.Succeeded()) << result.output;
        app.GetTracing().StartTracing(Rereading::ReadAgain);
        EXPECT_TRUE(WaitFor([&] { return app.GetTracing().State() == TracingState::Stopped; }));
        return result.Succeeded();
    }
    /// The leaf of the first session of the type that has a log.
    void Select(SessionType type) {
        for (const EventRecord& record : app.Data().trees.Sessions().CopyLeafRecords()) {
            if (record.sessionType != type || record.serviceOrActivity != 0 || record.logId < 0) continue;
            if (auto leaf = app.Data().trees.Sessions().FindLeafOfLog(record.logId)) return clients->Select(*leaf);
        }
        ADD_FAILURE() << "no leaf of type " << static_cast<int>(type);
    }
    int Row(const CMailView& view, const QString& name) const {
        return static_cast<int>(view.AttachmentNames().indexOf(name));
    }
};

TEST_F(RealClientsTest, APageAndAMailOfRealClientsShowAsTheirReadersSawThem) {
    if (!Capture()) GTEST_SKIP() << "needs root, unshare, tcpdump, curl and python3 to run real clients";

    Select(SessionType::Http);
    ASSERT_TRUE(WaitFor([&] { return content->ShownKind() == PaneKind::Html; }));
    const auto& html = static_cast<const CHTMLView&>(*content->Child(PaneKind::Html));
    EXPECT_EQ(html.PageTitle(), "Grüße aus Köln");
    EXPECT_TRUE(html.Browser().toPlainText().contains("Schöne Grüße – ein Gedicht über Bäume."));
    EXPECT_TRUE(html.PageUrl().startsWith("http://10.9.0.1")) << html.PageUrl().toStdString();
    Screenshot(window, "real-page");

    // Viewing writes nothing, not even into a temporary folder of the test's own.
    const TempFolder temporary;
    const std::string shared = qEnvironmentVariable("TMPDIR").toStdString();
    setenv("TMPDIR", temporary.Get().c_str(), 1);
    Select(SessionType::Smtp);
    ASSERT_TRUE(WaitFor([&] { return content->ShownKind() == PaneKind::Mail; }));
    CMailView& mail = static_cast<MailChild*>(content->Child(PaneKind::Mail))->View();
    EXPECT_TRUE(fs::is_empty(temporary.Get()));
    Screenshot(window, "real-mail");
    EXPECT_TRUE(mail.HeaderRows().contains("Subject: Grüße aus Köln")) << mail.HeaderRows().join('|').toStdString();
    EXPECT_TRUE(mail.HeaderRows().contains("From: Zoë Müller <zoe@a.example>"));
    EXPECT_TRUE(mail.IsShowingHtml());
    EXPECT_TRUE(mail.BodyText().contains("Grüße aus Köln"));
    // The inline image is drawn, so not listed.
    EXPECT_EQ(mail.AttachmentNames(), (QStringList{"report.pdf", "Das Innere", "../../.bashrc"}));

    const Path saved = temporary / "saved.pdf";
    ASSERT_TRUE(mail.SaveAttachment(Row(mail, "report.pdf"), QString::fromStdString(saved.string())));
    EXPECT_EQ(ReadText(saved), ReadText(rig.folder / "report.pdf"));
    fs::remove(saved);

    mail.OpenAttachment(Row(mail, "Das Innere"));
    ASSERT_TRUE(mail.NestedMessageShown());
    EXPECT_TRUE(mail.HeaderRows().contains("Subject: Das Innere"));
    mail.ShowOriginalMessage();
    EXPECT_TRUE(mail.HeaderRows().contains("Subject: Grüße aus Köln"));

    // The script asks first, and waits in a private folder.
    dialogs.ExpectBox("executable file", QMessageBox::No);
    mail.OpenAttachment(Row(mail, "../../.bashrc"));
    EXPECT_TRUE(dialogs.AllAnswered());
    for (const auto& entry : fs::recursive_directory_iterator(temporary.Get())) {
        if (entry.is_directory()) {
            EXPECT_EQ(fs::status(entry).permissions() & fs::perms::all, fs::perms::owner_all) << entry.path();
        } else {
            EXPECT_FALSE(entry.path().filename().string().starts_with('.')) << entry.path();
        }
    }
    EXPECT_FALSE(fs::exists(temporary.Get().parent_path() / ".bashrc"));
    shared.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", shared.c_str(), 1);
}

}  // namespace
}  // namespace ql::test
