// The report program's window: the reports listed on the left, the chosen one on the right, printable and savable.
#pragma once

#include <QMainWindow>
#include <span>

#include "stats/reports/ReportContent.h"

class QChartView;
class QComboBox;
class QListWidget;
class QStackedWidget;

namespace ql {

class ListView;

class ReporterWindow final : public QMainWindow {
public:
    ReporterWindow(ReportContent content, bool openFirstReport, QWidget* parent = nullptr);

    enum Page { Guidance, UsageOverTime, BlockedEvents, Sessions, Violations };
    void ShowPage(Page page);
    Page ShownPage() const;
    /// Comes to the front, as a second start asks.
    void Raise();

private:
    QWidget* MakeGuidancePage();
    QWidget* MakeUsagePage();
    QWidget* MakeBlockedPage();
    QWidget* MakeSessionsPage();
    QWidget* MakeViolationsPage();
    void ShowUsage(int key);
    void Print();
    void SaveAs();

    const ReportContent m_content;
    QListWidget* m_list;
    QStackedWidget* m_pages;
    QChartView* m_usageChart = nullptr;
    QWidget* m_usageHolder = nullptr;
    ListView* m_usageTable = nullptr;
};

/// The report program: a window on the reports, or, with -o, the reports written to a file without a display.
int RunReporter(const Home& home, std::span<char*> arguments);

}  // namespace ql
