#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>

#include "store/log/SessionFile.h"
#include "views/content/BlockedUrlList.h"
#include "views/support/ViewsFixture.h"

namespace ql::test {
namespace {

using enum LogRecordType;

class PrintTest : public ViewsFixture {
protected:
    PrintTest() : ViewsFixture(true) {}

    /// The pages that Print Preview shows, and a picture of it to look at.
    int PreviewPages(const QString& name) {
        int pages = -1;
        dialogs.Expect([&](QDialog& dialog) {
            auto* preview = dialog.findChild<QPrintPreviewWidget*>();
            if (preview && WaitFor([&] { return preview->pageCount() > 0; }, 5s)) pages = preview->pageCount();
            Screenshot(dialog, "preview-" + name);
            dialog.reject();
        });
        EXPECT_TRUE(content->CanDo(EditCommand::PrintPreview));
        content->Do(EditCommand::PrintPreview);
        EXPECT_TRUE(dialogs.AllAnswered());
        return pages;
    }
    /// The text of the PDF that the pane prints, and a picture of its first page to look at.
    QString PrintedText(const QString& name) {
        const QString pdf = QString::fromStdString((rig.folder.Get() / (name.toStdString() + ".pdf")).string());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        EXPECT_TRUE(content->CanPrint());
        content->PrintTo(printer);
        if (const QString shots = qEnvironmentVariable("QL_SCREENSHOTS"); !shots.isEmpty()) {
            QProcess::execute("pdftoppm", {"-png", "-r", "50", "-f", "1", "-l", "1", pdf, shots + '/' + name});
        }
        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        EXPECT_TRUE(text.waitForFinished(20000));
        return QString::fromUtf8(text.readAllStandardOutput());
    }
};

TEST_F(PrintTest, APrintedLogHoldsItsLinesOnAsManyPagesAsTheyNeed) {
    LogRecords records;
    std::string last;
    for (int line = 0; line < 300; ++line) {
        last = Format("line %03d of the dialogue: Grüße", line);
        records.push_back({ServerData, last + "\r\n"});
    }
    clients->Select(File(FtpSession("client", 0, WriteLog(app.Data().logs, records))));
    ASSERT_TRUE(Shows(last));
    const QString text = PrintedText("log");
    EXPECT_TRUE(text.contains("line 000 of the dialogue: Grüße"));
    EXPECT_TRUE(text.contains(QString::fromStdString(last)));
    EXPECT_GE(text.count('\f'), 2) << "several pages";
}

TEST_F(PrintTest, APrintedListRepeatsItsTitlesOnEachPage) {
    EventRecord session = FtpSession("culprit", 100);
    session.url = app.Data().miscTexts.GetId("/forbidden/page");
    for (int row = 0; row < 200; ++row) app.Data().trees.Blocks().InsertRecord(session, 0);
    pages->setCurrentWidget(blocks);
    blocks->Select(app.Data().trees.Blocks().ListChildren(kRootNode, BlocksOrdering::kBlockerClientServer)[0]);
    ASSERT_TRUE(WaitFor([&] { return content->BlockedList().RowCount() == 200; }));
    const QString text = PrintedText("list");
    EXPECT_EQ(text.count("/forbidden/page"), 200);
    EXPECT_EQ(text.count("Blocking Rule"), text.count('\f'));
}

TEST_F(PrintTest, PrintPreviewShowsTheLogTheMessageAndThePageAsTheyPrint) {
    const std::string mail =
        "From: a@example.test\r\nSubject: Printed mail\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
        "Schöne Grüße from the printed mail.\r\n";
    const std::string page =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
        "<html><head><title>Printed page</title></head><body><h1>Willkommen</h1><p>Schöne Grüße from the page.</p>"
        "</body></html>";
    const struct {
        const char* name;
        NodeId leaf;
        PaneKind kind;
        const char* text;
    } cases[] = {
        {"log", Leaf(SessionType::Ftp, WriteLog(app.Data().logs, {{ServerData, "220 Schöne Grüße from the log\r\n"}})),
         PaneKind::Text, "220 Schöne Grüße from the log"},
        {"mail", Leaf(SessionType::Smtp, MessageLog(mail)), PaneKind::Mail, "Schöne Grüße from the printed mail."},
        {"page", Leaf(SessionType::Http, WriteLog(app.Data().logs, {{ServerMessage, page}})), PaneKind::Html,
         "Schöne Grüße from the page."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        clients->Select(test.leaf);
        ASSERT_TRUE(WaitFor([&] {
            return content->ShownKind() == test.kind && (test.kind != PaneKind::Text || content->IsLoadComplete());
        }));
        EXPECT_GE(PreviewPages(test.name), 1);
        EXPECT_TRUE(PrintedText(test.name).contains(QString::fromUtf8(test.text)));
    }
}

TEST_F(PrintTest, APrinterThatFailsSaysSo) {
    clients->Select(File(FtpSession("client", 0, WriteLog(app.Data().logs, {{ServerData, "220 ready\r\n"}}))));
    ASSERT_TRUE(WaitFor([&] { return content->IsLoadComplete(); }));
    dialogs.Expect([](QDialog& dialog) {
        // To a file where none can be made.
        auto* name = dialog.findChild<QLineEdit*>("filename");
        ASSERT_TRUE(name);
        name->setText("/proc/no-such-folder/log.pdf");
        dialog.accept();
    });
    dialogs.ExpectBox("Failed to initialize printer");
    content->Do(EditCommand::Print);
    EXPECT_TRUE(WaitFor([&] { return dialogs.AllAnswered(); }));
}

}  // namespace
}  // namespace ql::test
