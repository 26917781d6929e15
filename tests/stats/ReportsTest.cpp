#include <gtest/gtest.h>

#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStackedBarSeries>

#include "controls/ListView.h"
#include "controls/support/Gui.h"
#include "platform/support/TempFolder.h"
#include "stats/reports/ReportContent.h"
#include "stats/reports/ReporterWindow.h"

namespace ql {
namespace {

constexpr std::string_view kHostile = "<script>alert(1)</script><img src=http://far/x>";

ReportContent HostileContent() {
    ReportContent content;
    content.shownTime = "Dec 29,2026 07:00:00";
    content.usage[0] = {.frames = {1700000000, 1700000600},
                        .series = {{.name = std::string(kHostile), .growth = {10, 20}, .total = 30}}};
    content.blocked = {{.time = 1700000000,
                        .client = std::string(kHostile),
                        .server = "10.9.0.2",
                        .event = "Watch",
                        .url = std::string(kHostile),
                        .user = {}}};
    content.sessions = {{.start = 1, .last = 2, .protocol = "HTTP", .text = std::string(kHostile)}};
    content.violations = {{.first = 1, .last = 1, .kind = "Port scan", .comment = std::string(kHostile)}};
    return content;
}

TEST(Reports, CapturedTextIsEscapedInTheDocumentAndTheCharts) {
    const ReportContent content = HostileContent();
    const QString html = ReportHtml(content, [](const QString& name, const QImage& image) {
        EXPECT_FALSE(image.isNull());
        return name;
    });
    EXPECT_FALSE(html.contains("<script")) << "nothing captured becomes markup";
    EXPECT_FALSE(html.contains("<img src=http"));
    EXPECT_EQ(html.count("&lt;script&gt;"), 5);

    // Legends and category labels take markup.
    std::unique_ptr<QChart> chart(MakeUsageChart(content.usage[0], UsageBy::Client));
    const auto* series = static_cast<QStackedBarSeries*>(chart->series().front());
    EXPECT_EQ(series->barSets().front()->label(), QString::fromStdString(std::string(kHostile)).toHtmlEscaped());
}

TEST(Reports, AreWrittenAsHtmlWithTheirChartsOrAsPdf) {
    TempFolder folder;
    const ReportContent content = HostileContent();
    WriteReportFile(content, folder / "Report.html");
    const std::string html(AsText(ReadFile(folder / "Report.html").value_or(ByteBuffer{})));
    size_t images = 0;
    for (size_t at = 0; (at = html.find("<img src=\"data:image/png;base64,", at)) != std::string::npos; ++at) ++images;
    EXPECT_EQ(images, 2u) << "the usage by client and the blocked events";
    EXPECT_EQ(html.find("<script"), std::string::npos);

    WriteReportFile(content, folder / "Report.PDF");
    const std::string pdf(AsText(ReadFile(folder / "Report.PDF").value_or(ByteBuffer{})));
    EXPECT_TRUE(pdf.starts_with("%PDF-"));
    EXPECT_GT(pdf.size(), 10'000u) << "with its charts";
}

template <class T>
QList<T*> Visible(const QWidget& window) {
    QList<T*> found = window.findChildren<T*>();
    found.removeIf([](const T* widget) { return !widget->isVisible(); });
    return found;
}

TEST(Reports, TheWindowListsEachReportsRowsAndPrintsThemAll) {
    ReporterWindow window(HostileContent(), true);
    test::Present(window);
    struct Case {
        ReporterWindow::Page page;
        int column;
        QString text;
        qsizetype charts;
    };
    for (const Case& test :
         {Case{ReporterWindow::BlockedEvents, 1, QString::fromStdString(std::string(kHostile)), 1},
          Case{ReporterWindow::Sessions, 2, "HTTP", 0}, Case{ReporterWindow::Violations, 2, "Port scan", 0}}) {
        window.ShowPage(test.page);
        const QList<ListView*> lists = Visible<ListView>(window);
        ASSERT_EQ(lists.size(), 1) << test.page;
        EXPECT_EQ(test::ColumnTexts(*lists[0]->model(), test.column), QStringList{test.text}) << test.page;
        EXPECT_EQ(Visible<QChartView>(window).size(), test.charts) << test.page;
        test::Screenshot(window, QString("report-%1").arg(test.page));
    }

    const TempFolder folder;
    const QString pdf = QString::fromStdString((folder / "reports.pdf").string());
    test::DialogAnswers dialogs;
    dialogs.Expect([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Print Reports");
        QPrinter& printer = *dynamic_cast<QPrintDialog&>(dialog).printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        dialog.done(QDialog::Accepted);
    });
    test::FindAction(window, "Print")->trigger();
    EXPECT_TRUE(dialogs.AllAnswered());
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("Port scan")) << printed.toStdString();
}

TEST(Reports, AChartOfTwentyThousandBlockedConnectionsIsDrawnAtOnce) {
    // The count axis once had a tick per connection.
    const std::vector<BlockedRow> blocked(20'000, BlockedRow{.time = 1, .event = "Watch"});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ChartImage(MakeBlockedChart(blocked)).isNull());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

}  // namespace
}  // namespace ql
