/*
 * Runs the report program, either writing the reports to a file or showing them in a window.
 * RunReporter parses the arguments, finds the workspace and loads the content once, then passes it
 * to WriteReportFile or to ReporterWindow. The window keeps its own constant copy and builds its
 * pages from it in the constructor; later only the usage page changes, when ShowUsage swaps its
 * chart and table. The list and the page stack are tied by position, with the guidance page first
 * in the stack and absent from the list. Printing and saving use the whole content, whichever page
 * is shown.
 */
#include "stats/reports/ReporterWindow.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "controls/Appearance.h"
#include "controls/ListModel.h"
#include "controls/ListView.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "controls/Printing.h"
#include "core/Settings.h"
#include "core/Trace.h"
#include "core/Workspace.h"
#include "platform/Error.h"

namespace ql {
namespace {

// Gives a row its position as key, since two rows of a snapshot may be equal in all their fields
// and must still count as two.
template <class T>
struct Numbered {
    uint64_t key = 0;
    T row;
};

template <class T>
std::vector<Numbered<T>> NumberRows(const std::vector<T>& rows) {
    std::vector<Numbered<T>> numbered;
    numbered.reserve(rows.size());
    // The size is read before the row is added, so the keys run 0, 1, 2 and so on.
    for (const T& row : rows) numbered.push_back({numbered.size(), row});
    return numbered;
}

// The model holds copies of the rows and belongs to the parent.
template <class T>
ListModel<Numbered<T>>* MakeModel(std::vector<Column<Numbered<T>>> columns, const std::vector<T>& rows,
                                  QObject* parent) {
    auto* model = new ListModel<Numbered<T>>(
        std::move(columns), [](const Numbered<T>& row) { return row.key; }, parent);
    model->SetRows(NumberRows(rows));
    return model;
}

template <class T>
Column<Numbered<T>> TextColumn(QString title, int width, std::string T::*field) {
    // The member pointer is captured by value, so the column does not depend on anything local to
    // this call.
    return {.title = std::move(title), .width = width, .text = [field](const Numbered<T>& row) {
                return DisplayLine(row.row.*field);
            }};
}

template <class T>
Column<Numbered<T>> TimeColumn(QString title, uint32_t T::*field) {
    // Beside the text the column carries the raw seconds, which a double holds exactly for any
    // 32-bit time.
    return {.title = std::move(title),
            .width = 20,
            .text =
                [field](const Numbered<T>& row) {
                    // A time of zero shows as blank, but its number stays 0.
                    return row.row.*field == 0 ? QString() : QString::fromStdString(ReportTime(row.row.*field));
                },
            .number = [field](const Numbered<T>& row) { return double(row.row.*field); },
            .alignLeft = true};
}

/// Gives the view's chart the dark theme on a dark palette.
void FollowPalette(QChartView& view) {
    // On a light palette the chart keeps its default theme. Nothing is set back, so this is meant
    // for a newly made chart and must be called for each one.
    if (IsDark(view.palette())) view.chart()->setTheme(QChart::ChartThemeDark);
}

QChartView* MakeChartView(QChart* chart, QWidget* parent) {
    // The view takes ownership of the chart.
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(260);
    FollowPalette(*view);
    return view;
}

QLabel* ErrorLabel(const QString& error, QWidget* parent) {
    auto* label = PlainLabel(error, parent);
    label->setWordWrap(true);
    // The label is always made, but a hidden one takes no room in the layout. It needs its parent
    // by now, because showing a widget without one would open a window.
    label->setVisible(!error.isEmpty());
    return label;
}

/// A page of the snapshot: its error when there is one, and the chart when given, over the list of its rows.
template <class T>
QWidget* ListPage(const QString& error, QWidget* chart, std::vector<Column<Numbered<T>>> columns,
                  const std::vector<T>& rows, const QString& empty) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(ErrorLabel(error, page));
    // The layout makes the page the chart's parent, so the chart may come without one. With the
    // factors 3 and 2 the chart gets three fifths of the spare height; without a chart the list
    // has it all.
    if (chart) layout->addWidget(chart, 3);
    // Model and view both belong to the page and go with it.
    layout->addWidget(new ListView(MakeModel<T>(std::move(columns), rows, page), empty, page), 2);
    return page;
}

}  // namespace

// The pages are built from m_content, because the parameter has been moved from by then.
ReporterWindow::ReporterWindow(ReportContent content, bool openFirstReport, QWidget* parent)
    : QMainWindow(parent), m_content(std::move(content)), m_list(new QListWidget), m_pages(new QStackedWidget) {
    setWindowTitle(m_content.shownTime.isEmpty() ? "Quenderlane reports"
                                                 : "Quenderlane reports - " + m_content.shownTime);
    m_list->addItems({"Usage Over Time", "Blocked Events", "Sessions", "Violations"});
    // The pages must be added in the order of the Page enumeration, as ShowPage and ShownPage
    // convert between its values and stack positions. The list holds the same order without
    // Guidance.
    m_pages->addWidget(MakeGuidancePage());
    m_pages->addWidget(MakeUsagePage());
    m_pages->addWidget(MakeBlockedPage());
    m_pages->addWidget(MakeSessionsPage());
    m_pages->addWidget(MakeViolationsPage());
    // Row 0 is page 1, and row -1, no choice, gives page 0 with the guidance. The connection must
    // exist before ShowPage is called below, which turns the page by choosing a row.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { m_pages->setCurrentIndex(row + 1); });

    auto* splitter = new QSplitter;
    splitter->addWidget(m_list);
    splitter->addWidget(m_pages);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    // The list starts just wide enough for its longest entry and its frame; the stretch factor
    // above gives further width to the pages.
    splitter->setSizes({m_list->sizeHintForColumn(0) + 3 * m_list->frameWidth() + 24, 1000});
    setCentralWidget(splitter);

    QMenu* menu = menuBar()->addMenu("&Report");
    menu->addAction("&Print...", QKeySequence::Print, this, &ReporterWindow::Print)->setToolTip("Print all reports");
    menu->addAction("Save &As...", QKeySequence::SaveAs, this, &ReporterWindow::SaveAs)
        ->setToolTip("Write all reports into an HTML or PDF file");
    menu->addSeparator();
    menu->addAction("&Close", QKeySequence::Close, this, &QWidget::close);
    resize(1100, 720);
    if (openFirstReport) ShowPage(UsageOverTime);
}

QWidget* ReporterWindow::MakeGuidancePage() {
    auto* label =
        PlainLabel(QString("Choose a report on the left.\n\nSnapshot: %1\nStatistics database: %2")
                       .arg(DisplayLine(m_content.snapshot.string()), DisplayLine(m_content.statistics.string())));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QWidget* ReporterWindow::MakeUsagePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* choice = new QHBoxLayout;
    auto* by = new QComboBox;
    // The entries follow kUsageKeys, so the index of an entry is also the index of its report in
    // m_content.usage.
    for (const UsageBy key : kUsageKeys) by->addItem("By " + UsageKeyName(key).toLower());
    by->setToolTip("What the traffic of each frame is counted by");
    choice->addWidget(BuddyLabel("&Show:", by));
    choice->addWidget(by);
    choice->addStretch();
    layout->addLayout(choice);
    layout->addWidget(ErrorLabel(m_content.usageError, page));
    // An empty chart to begin with, so that ShowUsage always finds an old one to replace.
    m_usageChart = MakeChartView(new QChart, page);
    layout->addWidget(m_usageChart, 3);
    // Keeps the table's place in the page while ShowUsage replaces the table itself.
    m_usageHolder = new QWidget;
    m_usageHolder->setLayout(new QVBoxLayout);
    m_usageHolder->layout()->setContentsMargins({});
    layout->addWidget(m_usageHolder, 2);
    // Connected after the entries are added, because the first entry changes the current index and
    // would call ShowUsage too early. The explicit call below does the first filling, once chart
    // view and holder exist.
    connect(by, &QComboBox::currentIndexChanged, this, &ReporterWindow::ShowUsage);
    ShowUsage(0);
    return page;
}

// The key indexes both arrays unchecked, so it must lie between 0 and 3, as the entries of the
// combo box do.
void ReporterWindow::ShowUsage(int key) {
    const UsageReport& usage = m_content.usage[static_cast<size_t>(key)];
    const UsageBy by = kUsageKeys[static_cast<size_t>(key)];
    QChart* old = m_usageChart->chart();
    // setChart hands the previous chart back to the caller instead of deleting it, hence the
    // pointer taken before and the delete after.
    m_usageChart->setChart(MakeUsageChart(usage, by));
    FollowPalette(*m_usageChart);
    delete old;

    std::vector<Column<UsageSeries>> columns{
        {.title = UsageKeyName(by), .width = 24, .text = [](const UsageSeries& row) { return DisplayLine(row.name); }},
        {.title = "Total bytes", .width = 14, .number = [](const UsageSeries& row) { return row.total; }}};
    // A column per frame. The lambda copies the frame's index, as it is called long after the loop
    // has ended, and each row needs a growth at that index.
    for (size_t frame = 0; frame < usage.frames.size(); ++frame) {
        columns.push_back({.title = QString::fromStdString(ReportTime(usage.frames[frame])),
                           .width = 20,
                           .number = [frame](const UsageSeries& row) { return row.growth[frame]; }});
    }
    auto* model = new ListModel<UsageSeries>(
        std::move(columns), [](const UsageSeries& row) { return qHash(QString::fromStdString(row.name)); });
    model->SetRows(usage.series);
    auto* table = new ListView(model, "No traffic in the frames of the statistics database.", m_usageHolder);
    // The view needs the model when it is constructed, so the model gets its parent only now; it
    // then dies with the table.
    model->setParent(table);
    // On the first call the pointer is null and nothing happens. Later this removes the old table
    // from the holder's layout, and its model with it.
    delete m_usageTable;
    m_usageTable = table;
    m_usageHolder->layout()->addWidget(table);
}

QWidget* ReporterWindow::MakeBlockedPage() {
    using Row = BlockedRow;
    // Without blocked rows there is no chart, and ListPage leaves its place out.
    QWidget* chart = m_content.blocked.empty() ? nullptr : MakeChartView(MakeBlockedChart(m_content.blocked), nullptr);
    return ListPage<Row>(m_content.snapshotError, chart,
                         {TimeColumn<Row>("Time", &Row::time), TextColumn<Row>("Client", 18, &Row::client),
                          TextColumn<Row>("Server", 18, &Row::server), TextColumn<Row>("Event", 24, &Row::event),
                          TextColumn<Row>("URL", 30, &Row::url), TextColumn<Row>("User", 14, &Row::user)},
                         m_content.blocked, "No connection was blocked.");
}

QWidget* ReporterWindow::MakeSessionsPage() {
    using Row = SessionRow;
    // The snapshot is read as one part, so this page shows the same error as the blocked events
    // and the violations.
    return ListPage<Row>(m_content.snapshotError, nullptr,
                         {TimeColumn<Row>("Start", &Row::start), TimeColumn<Row>("Last", &Row::last),
                          TextColumn<Row>("Protocol", 26, &Row::protocol), TextColumn<Row>("Client", 18, &Row::client),
                          TextColumn<Row>("Server", 24, &Row::server), TextColumn<Row>("User", 14, &Row::user),
                          TextColumn<Row>("URL or title", 36, &Row::text), TextColumn<Row>("Event", 20, &Row::event)},
                         m_content.sessions, "No session was logged.");
}

QWidget* ReporterWindow::MakeViolationsPage() {
    using Row = ViolationText;
    return ListPage<Row>(m_content.snapshotError, nullptr,
                         {TimeColumn<Row>("First detected", &Row::first), TimeColumn<Row>("Last detected", &Row::last),
                          TextColumn<Row>("Kind", 24, &Row::kind), TextColumn<Row>("Details", 60, &Row::comment)},
                         m_content.violations, "No security violation was detected.");
}

void ReporterWindow::ShowPage(Page page) {
    if (page == Guidance) {
        // Clearing the choice signals a change only if a row was current, so the page is also set
        // directly.
        m_list->setCurrentRow(-1);
        m_pages->setCurrentIndex(0);
    } else {
        // Only the row is set, and the connected signal turns the page: Sessions is 3, so row 2 is
        // chosen and page 3 shown.
        m_list->setCurrentRow(page - 1);
    }
}

ReporterWindow::Page ReporterWindow::ShownPage() const {
    return static_cast<Page>(m_pages->currentIndex());
}

void ReporterWindow::Raise() {
    // show alone would leave a minimized window minimized.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void ReporterWindow::Print() {
    AskAndPrint(this, [this](QPrinter& printer) { PrintReport(m_content, printer); }, {.title = "Print Reports"});
}

void ReporterWindow::SaveAs() {
    const QString chosen =
        QFileDialog::getSaveFileName(this, "Save Reports", "Report.html", "Web pages (*.html);;PDF documents (*.pdf)");
    // An empty name means that the dialog was cancelled.
    if (chosen.isEmpty()) return;
    // Errors are caught here because an exception must not pass through Qt's event loop. The
    // ending of the name decides between HTML and PDF, not the filter chosen in the dialog.
    try {
        WriteReportFile(m_content, chosen.toStdString());
    } catch (const std::exception& error) {
        ShowError(this, DisplayText(error.what()));
    }
}

// Errors in the arguments or in writing the file are not caught here but reach the caller.
int RunReporter(const Home& home, std::span<char*> arguments) {
    const ReportRequest request = ParseReporterArguments(std::vector<std::string>(arguments.begin(), arguments.end()));
    // Settled before QApplication is constructed, since Qt chooses its platform from the
    // environment at that point.
    const bool toFile = !request.output.empty();
    // A report file needs no display.
    if (toFile) qputenv("QT_QPA_PLATFORM", "offscreen");
    char name[] = "reporter";
    // Qt sees only a program name, so it does not interpret the report's own arguments. It keeps
    // references to the count and the array, which therefore must outlive the QApplication.
    char* qtArguments[] = {name, nullptr};
    int count = 1;
    const QApplication qt(count, qtArguments);

    const CTraceLog trace(home.TraceFile(), "reporter");
    std::optional<CRegProfile> settings;
    Path workspace = home.DefaultWorkspace();
    // With unreadable settings the reports still run, on the default workspace.
    try {
        settings.emplace(home.SettingsFile());
        workspace = GetDataFolder(*settings, home);
    } catch (const Error& error) {
        TraceReport(TraceLevel::Warning, "reporter - %s\r\n", error.what());
    }
    // Both files are copies of ours that nobody else needs, also when the reports fail.
    const struct Temporaries {
        const ReportRequest& request;
        ~Temporaries() {
            // Only paths named in the request are removed. The defaults that LoadReportContent
            // fills in go into the content, so the workspace's own files stay.
            if (!request.deleteAtExit) return;
            // The overloads with an error code do not throw, which matters in a destructor that
            // may run during an exception.
            std::error_code ignored;
            std::filesystem::remove(request.snapshot, ignored);
            std::filesystem::remove(request.statistics, ignored);
        }
    } temporaries{request};
    int status = EXIT_SUCCESS;
    {
        const ReportContent content = LoadReportContent(request, workspace);
        if (toFile) {
            WriteReportFile(content, request.output);
        } else {
            SetUpAppearance();
            // Without a presence the window opens all the same, but is not raised by requests.
            const std::optional<ReporterPresence> presence = ReporterPresence::Hold(home);
            ReporterWindow window(content, request.openFirstReport);
            // Declared after the presence and the window, so it is destroyed before them and
            // cannot call into either one once it is gone.
            std::optional<QSocketNotifier> requests;
            if (presence) {
                requests.emplace(presence->Listener().Number(), QSocketNotifier::Read);
                QObject::connect(&*requests, &QSocketNotifier::activated, &window, [&] {
                    if (presence->TakeRequest()) window.Raise();
                });
            }
            window.show();
            status = QApplication::exec();
        }
    }
    return status;
}

}  // namespace ql
