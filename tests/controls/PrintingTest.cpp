#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include "controls/Printing.h"
#include "controls/support/Gui.h"

namespace ql::test {
namespace {

/// Two pages, one word on each.
void TwoPages(QPrinter& printer) {
    QPainter painter(&printer);
    painter.drawText(200, 200, "one");
    printer.newPage();
    painter.drawText(200, 200, "two");
}

QString Poppler(const QString& tool, const QStringList& arguments) {
    QProcess run;
    run.start(tool, arguments);
    EXPECT_TRUE(run.waitForFinished(20000)) << tool.toStdString();
    return QString::fromUtf8(run.readAllStandardOutput());
}

TEST(Printing, TheDialogAsksAsTheWindowWantsAndThePagesGoToTheChosenPrinter) {
    const QTemporaryDir folder;
    const QString pdf = folder.filePath("printed.pdf");
    DialogAnswers dialogs;
    dialogs.Expect([&](QDialog& dialog) {
        auto& asked = dynamic_cast<QPrintDialog&>(dialog);
        EXPECT_EQ(asked.windowTitle(), "Print Reports");
        EXPECT_TRUE(asked.testOption(QAbstractPrintDialog::PrintSelection));
        EXPECT_EQ(asked.printer()->pageLayout().orientation(), QPageLayout::Landscape);
        asked.printer()->setOutputFormat(QPrinter::PdfFormat);
        asked.printer()->setOutputFileName(pdf);
        asked.done(QDialog::Accepted);  // as the user's choices stand, without the dialog's widgets reading them back
    });
    EXPECT_TRUE(AskAndPrint(nullptr, TwoPages, {.title = "Print Reports", .landscape = true, .offerSelection = true}));
    EXPECT_TRUE(dialogs.AllAnswered());

    const QString info = Poppler("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages: +2\n"))) << info.toStdString();
    const QRegularExpressionMatch size = QRegularExpression("Page size: +([0-9.]+) x ([0-9.]+)").match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()) << "landscape";
    const QString text = Poppler("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.contains("one") && text.contains("two")) << text.toStdString();

    // Cancelled: nothing is printed, and a plain dialog keeps its own title and offers no selection.
    bool printed = false;
    dialogs.Expect([](QDialog& dialog) {
        EXPECT_NE(dialog.windowTitle(), "Print Reports");
        EXPECT_FALSE(dynamic_cast<QPrintDialog&>(dialog).testOption(QAbstractPrintDialog::PrintSelection));
        dialog.reject();
    });
    EXPECT_FALSE(AskAndPrint(nullptr, [&](QPrinter&) { printed = true; }));
    EXPECT_FALSE(printed);
    EXPECT_TRUE(dialogs.AllAnswered());
}

TEST(Printing, ThePreviewShowsThePages) {
    int pages = 0;
    DialogAnswers dialogs;
    dialogs.Expect([&](QDialog& dialog) {
        ASSERT_NE(dynamic_cast<QPrintPreviewDialog*>(&dialog), nullptr);
        EXPECT_TRUE(WaitFor([&] { return pages > 0; }));
        dialog.reject();
    });
    ShowPrintPreview(nullptr, [&](QPrinter& printer) {
        TwoPages(printer);
        ++pages;
    });
    EXPECT_TRUE(dialogs.AllAnswered());
}

TEST(Printing, APdfFileHoldsThePages) {
    const QTemporaryDir folder;
    const QString pdf = folder.filePath("written.pdf");
    PrintToPdf(pdf, TwoPages);
    EXPECT_TRUE(Poppler("pdfinfo", {pdf}).contains(QRegularExpression("Pages: +2\n")));
}

}  // namespace
}  // namespace ql::test
