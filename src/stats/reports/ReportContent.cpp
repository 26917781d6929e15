/*
 * Reads a statistics database and a snapshot into one ReportContent, draws the charts from it and
 * sets everything as a single HTML text. ReportHtml is the centre: it renders each chart through
 * ChartImage and hands the picture to the caller's ImageReference, which decides how the text
 * refers to it. ReportDocument keeps the pictures as resources for printing and PDF, while
 * WriteReportFile embeds them in an HTML file. Table inserts its cells as markup, so cell texts
 * are escaped beforehand. Drawing needs a running QApplication.
 */
#include "stats/reports/ReportContent.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QDateTime>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QPainter>
#include <QPrinter>
#include <QStackedBarSeries>
#include <QTextDocument>
#include <QValueAxis>
#include <map>

#include "controls/PlainText.h"
#include "controls/Printing.h"
#include "core/Workspace.h"
#include "platform/Error.h"
#include "store/statistics/StatDatabase.h"

namespace ql {
namespace {

/// More series than this, and the smaller ones are summed as one.
constexpr size_t kShownSeries = 7;
// Events beyond these are left out of the chart, not summed as the smaller series are; the table
// still lists the rows of them all.
constexpr size_t kShownEvents = 12;

/// Chart labels and legends take markup, so captured names go in escaped.
QString ChartLabel(const std::string& text) {
    // Escaping comes last, so the entities it makes stay whole: "<b>" ends up as "&lt;b&gt;".
    return DisplayLine(text).toHtmlEscaped();
}

QString Cell(const std::string& text) {
    return DisplayLine(text).toHtmlEscaped();
}

/// Short enough that a dozen frames fit under the chart.
QString FrameLabel(uint32_t time) {
    // Local time, and without the year.
    return QDateTime::fromSecsSinceEpoch(time).toString("MMM d HH:mm");
}

QString Bytes(double value) {
    // Adding a half before the cast cuts off the fraction rounds to the nearest byte: 1499.5
    // becomes 1500 and 1499.4 becomes 1499. The value must not be negative, as the target type is
    // unsigned.
    return NumberText(static_cast<uint64_t>(value + 0.5));
}

QString Heading(int level, const QString& text) {
    // The level fills both %1 places. The text goes in last, so a percent sign with a digit in it
    // is not taken for a place.
    return QString("<h%1>%2</h%1>\n").arg(level).arg(text.toHtmlEscaped());
}

// Headings and the empty text are escaped here, but cells go in as they are, so they must come
// from Cell, Time or Bytes. Without rows the result is just the sentence, with no heading row. A
// row needs one cell for each heading; nothing here checks that.
QString Table(const QStringList& headings, const std::vector<QStringList>& rows, const QString& empty) {
    if (rows.empty()) return "<p><i>" + empty.toHtmlEscaped() + "</i></p>\n";
    QString html = "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n<tr>";
    for (const QString& heading : headings) html += "<th>" + heading.toHtmlEscaped() + "</th>";
    html += "</tr>\n";
    for (const QStringList& row : rows) {
        html += "<tr>";
        for (const QString& cell : row) html += "<td>" + cell + "</td>";
        html += "</tr>\n";
    }
    return html + "</table>\n";
}

QString ErrorParagraph(const QString& error) {
    return "<p><b>" + error.toHtmlEscaped() + "</b></p>\n";
}

QString Time(uint32_t time) {
    // Zero means that there is no time, and leaves the cell blank instead of showing 1970.
    return time == 0 ? QString() : QString::fromStdString(ReportTime(time)).toHtmlEscaped();
}

}  // namespace

QString UsageKeyName(UsageBy by) {
    switch (by) {
        case UsageBy::Client:
            return "Client";
        case UsageBy::Server:
            return "Server";
        case UsageBy::User:
            return "User";
        case UsageBy::Protocol:
            break;
    }
    // Protocol leaves the switch to end here, so a value outside the enumeration still gets a
    // name.
    return "Protocol";
}

// A failed read does not throw but leaves its message in usageError or snapshotError. Finding the
// workspace's folder is outside both try blocks, so an exception from there reaches the caller.
ReportContent LoadReportContent(const ReportRequest& request, const Path& workspaceFolder) {
    ReportContent content;
    const Path folder = Workspace(workspaceFolder).StatisticsFolder();
    // Each path falls back on its own: a request may name a snapshot and still use the workspace's
    // database.
    content.snapshot = request.snapshot.empty() ? folder / kDefaultSnapshotName : request.snapshot;
    content.statistics = request.statistics.empty() ? folder / kStatDatabaseName : request.statistics;
    content.shownTime = QString::fromStdString(request.shownTime);
    try {
        for (size_t key = 0; key < kUsageKeys.size(); ++key)
            content.usage[key] = ReadUsageOverTime(content.statistics, kUsageKeys[key]);
    } catch (const std::exception& error) {
        // One arg call fills both places, so a "%2" within the path is not replaced by the
        // message.
        content.usageError = QString("The statistics database %1 cannot be read: %2")
                                 .arg(DisplayLine(content.statistics.string()), DisplayLine(error.what()));
    }
    try {
        // The first failure ends the three reads, and what was read before it stays: if the
        // sessions fail, the blocked events are kept and the violations remain empty.
        content.blocked = ReadBlockedEvents(content.snapshot);
        content.sessions = ReadSessions(content.snapshot);
        content.violations = ReadViolations(content.snapshot);
    } catch (const std::exception& error) {
        content.snapshotError = QString("The snapshot %1 cannot be read: %2")
                                    .arg(DisplayLine(content.snapshot.string()), DisplayLine(error.what()));
    }
    return content;
}

// The first rows are taken as they come, so report.series must already be sorted with the largest
// first. Each row needs a growth for every frame, since the sums index it by frame. The chart owns
// its series and axes; the caller owns the chart.
QChart* MakeUsageChart(const UsageReport& report, UsageBy by) {
    auto* chart = new QChart;
    chart->setTitle("Usage Over Time by " + UsageKeyName(by).toLower());
    auto* series = new QStackedBarSeries;
    std::vector<double> others(report.frames.size());
    for (size_t at = 0; at < report.series.size(); ++at) {
        const UsageSeries& row = report.series[at];
        // With ten series, rows 0 to 6 get a bar set each and rows 7 to 9 are added up frame by
        // frame.
        if (at >= kShownSeries) {
            for (size_t frame = 0; frame < others.size(); ++frame) others[frame] += row.growth[frame];
            continue;
        }
        auto* set = new QBarSet(ChartLabel(row.name));
        for (const double growth : row.growth) set->append(growth);
        series->append(set);
    }
    // Exactly seven series fill the chart without an "Others" set, which would be all zeros.
    if (report.series.size() > kShownSeries) {
        auto* set = new QBarSet("Others");
        for (const double growth : others) set->append(growth);
        series->append(set);
    }
    chart->addSeries(series);
    auto* frames = new QBarCategoryAxis;
    for (const uint32_t frame : report.frames) frames->append(FrameLabel(frame));
    // Series and axis must both belong to the chart before they can be attached to each other.
    chart->addAxis(frames, Qt::AlignBottom);
    series->attachAxis(frames);
    auto* bytes = new QValueAxis;
    bytes->setTitleText("Bytes");
    bytes->setLabelFormat("%.0f");
    chart->addAxis(bytes, Qt::AlignLeft);
    series->attachAxis(bytes);
    // Attaching gave the axis the range of the data, which this call then rounds, so it has to
    // come afterwards.
    bytes->applyNiceNumbers();  // ticks at round figures, not at fifths of the largest
    chart->legend()->setAlignment(Qt::AlignRight);
    return chart;
}

QChart* MakeBlockedChart(const std::vector<BlockedRow>& blocked) {
    std::map<std::string, int> byEvent;
    for (const BlockedRow& row : blocked) ++byEvent[row.event];
    std::vector<std::pair<std::string, int>> counted(byEvent.begin(), byEvent.end());
    // The map yields the events by name, and a stable sort keeps that order among equal counts: A
    // 2, B 5, C 2 becomes B, A, C. Sorting before the cut below makes the rarest events the ones
    // dropped.
    std::ranges::stable_sort(counted, std::greater{}, &std::pair<std::string, int>::second);
    if (counted.size() > kShownEvents) counted.resize(kShownEvents);

    auto* chart = new QChart;
    chart->setTitle("Blocked Events");
    auto* set = new QBarSet("Blocked connections");
    auto* events = new QBarCategoryAxis;
    // The largest at the top.
    for (auto it = counted.rbegin(); it != counted.rend(); ++it) {
        // Value and category are matched by position, so the two lists must grow in step.
        set->append(it->second);
        events->append(ChartLabel(it->first.empty() ? "(no event)" : it->first));
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    chart->addSeries(series);
    chart->addAxis(events, Qt::AlignLeft);
    series->attachAxis(events);
    auto* count = new QValueAxis;
    count->setLabelFormat("%d");
    chart->addAxis(count, Qt::AlignBottom);
    series->attachAxis(count);
    // A tick per count would be thousands of them.
    const int most = counted.empty() ? 1 : counted.front().second;
    // Up to five, each count gets its own tick: for 3 the axis runs from 0 to 3 with four ticks.
    // For 137, six ticks would fall on multiples of 27.4, so applyNiceNumbers moves them to round
    // figures. An empty list gives 0 to 1, as a range needs some width.
    count->setRange(0, most);
    count->setTickCount(std::min(most, 5) + 1);
    if (most > 5) count->applyNiceNumbers();
    chart->legend()->hide();
    return chart;
}

// The scene owns the chart from addItem on and deletes it when the function returns, so the caller
// must not use the pointer again.
QImage ChartImage(QChart* chart, QSize size) {
    QGraphicsScene scene;
    scene.addItem(chart);
    chart->resize(size);
    // Just one frame is drawn, and an animation would be caught at its start.
    chart->setAnimationOptions(QChart::NoAnimation);
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Equal source and target rectangles keep the scale at 1:1; by default the bounds of the
        // items would be stretched to fit.
        scene.render(&painter, QRectF({0, 0}, size), QRectF({0, 0}, size));
    }
    return image;
}

QString ReportHtml(const ReportContent& content, const ImageReference& reference) {
    QString html = "<html><head><meta charset=\"utf-8\"><title>Quenderlane reports</title></head><body>\n";
    html += Heading(1, "Quenderlane reports");
    html += "<p>" +
            QString("Time: %1<br>Snapshot: %2<br>Statistics database: %3")
                .arg(content.shownTime.toHtmlEscaped(), Cell(content.snapshot.string()),
                     Cell(content.statistics.string())) +
            "</p>\n";

    html += Heading(2, "Usage Over Time");
    if (!content.usageError.isEmpty()) html += ErrorParagraph(content.usageError);
    // An error in the database ends the loop before its first turn, so no chart or table appears
    // below the message.
    for (size_t key = 0; key < kUsageKeys.size() && content.usageError.isEmpty(); ++key) {
        const UsageReport& usage = content.usage[key];
        const UsageBy by = kUsageKeys[key];
        html += Heading(3, "By " + UsageKeyName(by).toLower());
        // No series, no chart; the table then shows its sentence alone.
        if (!usage.series.empty()) {
            // The picture is 900 by 420 and shown 640 wide, which makes 640 * 420 / 900, about
            // 299, high. Drawing it larger keeps it sharp in print.
            html += "<p><img src=\"" +
                    reference(QString("usage-%1.png").arg(key), ChartImage(MakeUsageChart(usage, by))) +
                    "\" width=\"640\" height=\"299\"></p>\n";
        }
        QStringList headings{UsageKeyName(by), "Total bytes"};
        // One column per frame after the name and the total; the cells below follow the same
        // order.
        for (const uint32_t frame : usage.frames) headings << QString::fromStdString(ReportTime(frame));
        std::vector<QStringList> rows;
        for (const UsageSeries& row : usage.series) {
            QStringList cells{Cell(row.name), Bytes(row.total)};
            for (const double growth : row.growth) cells << Bytes(growth);
            rows.push_back(std::move(cells));
        }
        html += Table(headings, rows, "No traffic in the frames of the statistics database.");
    }

    html += Heading(2, "Blocked Events");
    // Unlike the database error, this one hides nothing: the rows read before the failure are
    // still listed.
    if (!content.snapshotError.isEmpty()) html += ErrorParagraph(content.snapshotError);
    if (!content.blocked.empty()) {
        html += "<p><img src=\"" + reference("blocked.png", ChartImage(MakeBlockedChart(content.blocked))) +
                "\" width=\"640\" height=\"299\"></p>\n";
    }
    std::vector<QStringList> rows;
    for (const BlockedRow& row : content.blocked) {
        rows.push_back(
            {Time(row.time), Cell(row.client), Cell(row.server), Cell(row.event), Cell(row.url), Cell(row.user)});
    }
    html += Table({"Time", "Client", "Server", "Event", "URL", "User"}, rows, "No connection was blocked.");

    html += Heading(2, "Sessions");
    // Table has already turned the rows into text, so the vector can be used again.
    rows.clear();
    for (const SessionRow& row : content.sessions) {
        rows.push_back({Time(row.start), Time(row.last), Cell(row.protocol), Cell(row.client), Cell(row.server),
                        Cell(row.user), Cell(row.text), Cell(row.event)});
    }
    html += Table({"Start", "Last", "Protocol", "Client", "Server", "User", "URL or title", "Event"}, rows,
                  "No session was logged.");

    html += Heading(2, "Violations");
    rows.clear();
    for (const ViolationText& row : content.violations) {
        rows.push_back({Time(row.first), Time(row.last), Cell(row.kind), Cell(row.comment)});
    }
    html += Table({"First detected", "Last detected", "Kind", "Details"}, rows, "No security violation was detected.");
    return html + "</body></html>\n";
}

std::unique_ptr<QTextDocument> ReportDocument(const ReportContent& content) {
    auto document = std::make_unique<QTextDocument>();
    QTextDocument* target = document.get();
    // Nothing that the document names is fetched: its images are the resources added here.
    document->setHtml(ReportHtml(content, [target](const QString& name, const QImage& image) {
        // ReportHtml finishes before setHtml starts, so each picture is registered under its name
        // by the time the document looks for it.
        target->addResource(QTextDocument::ImageResource, QUrl(name), image);
        return name;
    }));
    return document;
}

void WriteReportFile(const ReportContent& content, const Path& file) {
    QByteArray bytes;
    // The case of the extension does not matter, and a name with any other extension, or none,
    // gets HTML.
    if (QString::fromStdString(file.extension().string()).compare(".pdf", Qt::CaseInsensitive) == 0) {
        Path staged = file;
        // Appends to the name, as in "report.pdf.writing", so the staged file lies in the target's
        // folder and the rename stays within one file system.
        staged += ".writing";
        PrintToPdf(QString::fromStdString(staged.string()),
                   [&content](QPrinter& printer) { PrintReport(content, printer); });
        std::error_code failed;
        std::filesystem::rename(staged, file, failed);
        if (failed) throw Error("Cannot write " + file.string() + ": " + failed.message());
        return;
    }
    // Each picture becomes base64 text inside the page, so the one file is complete. The UTF-8
    // bytes match the charset that the page declares.
    bytes = ReportHtml(content, [](const QString&, const QImage& image) {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
                return QString("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
            }).toUtf8();
    StagedFile staged(file, AsBytes(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
    staged.Commit();
}

void PrintReport(const ReportContent& content, QPrinter& printer) {
    // The temporary document lives until print returns.
    ReportDocument(content)->print(&printer);
}

}  // namespace ql
