// The reports of one snapshot and one statistics database: what they hold, their charts, and the document that is
// printed or written to an HTML or PDF file. Captured text reaches the charts and the document only escaped.
#pragma once

#include <QImage>
#include <QString>
#include <array>
#include <functional>

#include "app/statistics/ReportPrograms.h"
#include "store/statistics/ReportData.h"

class QChart;
class QPrinter;
class QTextDocument;

namespace ql {

inline constexpr std::array kUsageKeys{UsageBy::Protocol, UsageBy::Client, UsageBy::Server, UsageBy::User};
QString UsageKeyName(UsageBy by);

/// Each part is read on its own: a part that cannot be read says why, and the others are shown.
struct ReportContent {
    Path snapshot, statistics;
    QString shownTime;
    std::array<UsageReport, kUsageKeys.size()> usage;
    QString usageError;
    std::vector<BlockedRow> blocked;
    std::vector<SessionRow> sessions;
    std::vector<ViolationText> violations;
    QString snapshotError;
};

/// Paths left empty in the request are the current workspace's.
ReportContent LoadReportContent(const ReportRequest& request, const Path& workspaceFolder);

/// The stacked growth of the largest series in each frame, the rest summed as one.
QChart* MakeUsageChart(const UsageReport& report, UsageBy by);
/// The blocked connections counted by the event that blocked them.
QChart* MakeBlockedChart(const std::vector<BlockedRow>& blocked);
/// Draws the chart, which it then deletes, without a window.
QImage ChartImage(QChart* chart, QSize size = {900, 420});

/// Names an image for the document: a resource name, or a data URL for a file of its own.
using ImageReference = std::function<QString(const QString& name, const QImage& image)>;
QString ReportHtml(const ReportContent& content, const ImageReference& reference);
/// The document with its charts as resources, for printing and PDF.
std::unique_ptr<QTextDocument> ReportDocument(const ReportContent& content);

/// Writes HTML or, for a name ending in .pdf, PDF; by rename. Throws Error.
void WriteReportFile(const ReportContent& content, const Path& file);
void PrintReport(const ReportContent& content, QPrinter& printer);

}  // namespace ql
