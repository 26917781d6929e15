#include <QPrinter>
#include <QProcess>

#include "views/content/BlockedUrlList.h"
#include "views/support/ViewsFixture.h"

namespace ql::test {
namespace {

using enum LogRecordType;

class PrintTest : public ViewsFixture {
protected:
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

}  // namespace
}  // namespace ql::test
