/*
 * Draws the traffic shares of a station table as bars, or their course over time as stacked bands,
 * in a page of the content view. Open sets up the series and the chart and takes a first sample; a
 * timer then takes further ones while the page is shown. Each sample goes from the table through
 * the series object into stored points or shares, from which the chart is drawn, so a rebuilt
 * chart can be filled again. Leaving the page closes the graph and lets go of the table.
 */
#include "stats/graphs/StatGraph.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QClipboard>
#include <QGuiApplication>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPrinter>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QValueAxis>

#include "app/KTAApp.h"
#include "controls/Appearance.h"
#include "controls/CommandSet.h"
#include "controls/PlainText.h"
#include "controls/Printing.h"
#include "core/strings/Statistics.h"
#include "platform/Clock.h"
#include "store/tables/StationTable.h"
#include "views/content/TextView.h"

namespace ql {
namespace {

// The time axis has one unit for each sample, so this period is what makes it an axis of seconds.
constexpr Duration kSamplePeriod = 1s;
constexpr double kFullScale = 100;

QValueAxis* PercentAxis() {
    auto* axis = new QValueAxis;
    axis->setRange(0, kFullScale);
    axis->setLabelFormat("%d %%");
    axis->setTickCount(6);
    return axis;
}

}  // namespace

CStatGraph::CStatGraph(CKTAApp& app, CTextView& content)
    : QWidget(&content),
      m_app(app),
      m_content(content),
      m_view(new QChartView),
      m_commands(new CommandSet(app.User(), WindowKind::Statistics, this)) {
    // Stays hidden until Open hands it to the content view as a page.
    hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(m_view);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { m_commands->Popup(m_view->mapToGlobal(at), m_menu); });
    // The signal reports whichever page was left, so others have to be ignored.
    connect(&content, &CTextView::PageLeft, this, [this](QWidget* page) {
        if (page == this) Close();
    });

    // The two commands act as a pair: each is checked when the current mode equals its own.
    for (const bool accumulated : {true, false}) {
        m_menu << m_commands->Add({.text = accumulated ? "&Accumulated Data" : "&Non-accumulated Data",
                                   .tip = accumulated ? "Chart the traffic counted since the start"
                                                      : "Chart the traffic of each second alone",
                                   .run = [this, accumulated] { SetAccumulated(accumulated); },
                                   .checked = [this, accumulated] { return m_accumulated == accumulated; }});
    }
}

void CStatGraph::Open(const CStationTable& table, GraphSetup setup) {
    // Only a pointer is kept, so the table must live until Close or the next Open.
    m_table = &table;
    m_setup = std::move(setup);
    const GraphChoice choice = m_setup.request.choice;
    // The name for the rest is added before the names are counted, so that the series gets a
    // channel for it: five names and a rest make six.
    if (HasRestChannel(choice)) m_setup.names << QText(Str::GraphOthers);
    m_series.emplace(KindOf(choice), static_cast<size_t>(m_setup.names.size()), HasRestChannel(choice));
    // The mode belongs to the window, not to one graph, and so carries over to each new series.
    m_series->SetAccumulated(m_accumulated);
    m_points.clear();
    m_shares.clear();
    Rebuild();
    m_content.ShowPage(this, Icon("statistics", Tone::Accent), m_setup.source);
    // The forced sample needs the table, the series and the built chart, hence its place after
    // them.
    Sample(true);
    // A graph opened over another one keeps the timer that is already running. Qt never gives out
    // 0 as an id, so 0 stands for no timer.
    if (!m_timer) m_timer = startTimer(kSamplePeriod);
}

bool CStatGraph::IsShown() const {
    return m_content.IsShowingPage(this);
}

std::optional<GraphChoice> CStatGraph::Choice() const {
    // The setup remains after Close, so the series decides whether a graph is open.
    return m_series ? std::optional(m_setup.request.choice) : std::nullopt;
}

QChart& CStatGraph::Chart() const {
    return *m_view->chart();
}

void CStatGraph::Close() {
    if (m_timer) killTimer(m_timer);
    m_timer = 0;
    m_series.reset();
    m_table = nullptr;
    m_points.clear();
    m_shares.clear();
    // The pointers are dropped along with the series: removeAllSeries deletes the bar series, and
    // m_bars would be left dangling.
    m_bands.clear();
    m_bars = nullptr;
    m_view->chart()->removeAllSeries();
}

void CStatGraph::Sample(bool forced) {
    if (!m_series || !m_table) return;
    // Checked before any values are gathered, so a tick that is not due costs no pass over the
    // table.
    if (!IsSampleDue(m_setup.request.choice, forced, Clock::Now())) return;
    const std::optional<std::vector<double>> drawn = m_series->Add(GatherValues(m_setup.request, *m_table));
    // The series may have nothing to draw for this sample; the picture then stays as it is.
    if (!drawn) return;
    if (KindOf(m_setup.request.choice) == GraphKind::Shares) {
        m_shares = *drawn;
        return DrawShares();
    }
    m_points.push_back(*drawn);
    // At most kGraphPoints samples are kept, which also keeps the unsigned subtraction in
    // DrawOverTime from wrapping.
    if (m_points.size() > kGraphPoints) m_points.pop_front();
    DrawOverTime();
}

void CStatGraph::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer && IsShown()) Sample(false);
}

void CStatGraph::Rebuild() {
    QChart* old = m_view->chart();
    auto* chart = new QChart;
    chart->setTitle(m_setup.title);
    chart->legend()->setAlignment(Qt::AlignRight);
    // setChart leaves the previous chart to the caller, so it is deleted here, but only after the
    // view has let go of it. Its series go with it, which is why the pointers to them are cleared
    // next.
    m_view->setChart(chart);
    delete old;
    m_bands.clear();
    m_bars = nullptr;
    // The theme is set before the series are added, so that they take their colours from it.
    FollowPalette();
    KindOf(m_setup.request.choice) == GraphKind::Shares ? BuildShares() : BuildOverTime();
}

void CStatGraph::BuildShares() {
    QChart& chart = Chart();
    m_bars = new QBarSeries;
    // Each name is a bar set of its own within a single category, which gives every bar its own
    // colour and legend entry. The category's label stays hidden, as it would repeat the title.
    for (const QString& name : m_setup.names) m_bars->append(new QBarSet(name));
    m_bars->setLabelsVisible(true);
    m_bars->setLabelsFormat("@value %");
    chart.addSeries(m_bars);
    auto* categories = new QBarCategoryAxis;
    categories->append(m_setup.title);
    categories->setVisible(false);
    chart.addAxis(categories, Qt::AlignBottom);
    QValueAxis* percent = PercentAxis();
    chart.addAxis(percent, Qt::AlignLeft);
    m_bars->attachAxis(categories);
    m_bars->attachAxis(percent);
}

void CStatGraph::BuildOverTime() {
    QChart& chart = Chart();
    auto* seconds = new QValueAxis;
    seconds->setRange(0, static_cast<double>(kGraphPoints));
    seconds->setTitleText(QText(Str::GraphSeconds));
    seconds->setLabelFormat("%d");
    seconds->setTickCount(7);
    chart.addAxis(seconds, Qt::AlignBottom);
    QValueAxis* percent = PercentAxis();
    chart.addAxis(percent, Qt::AlignLeft);
    for (const QString& name : m_setup.names) {
        auto* upper = new QLineSeries(&chart);
        // The upper edge of one band is the lower edge of the next, so the bands stack without
        // gaps; the first one rests on the axis. The values of a sample must therefore be edges
        // that rise from band to band. The edge lines are not added to the chart as series, so the
        // chart is made their parent to delete them.
        auto* band = new QAreaSeries(upper, m_bands.empty() ? nullptr : m_bands.back());
        band->setName(name);
        chart.addSeries(band);
        band->attachAxis(seconds);
        band->attachAxis(percent);
        m_bands.push_back(upper);
    }
}

void CStatGraph::DrawShares() {
    if (!m_bars) return;
    const QList<QBarSet*> sets = m_bars->barSets();
    for (qsizetype i = 0; i < sets.size() && static_cast<size_t>(i) < m_shares.size(); ++i) {
        // Rounded to one decimal: a share of 0.3337 becomes 333.7, then 334, and is shown as 33.4.
        const double percent = std::round(m_shares[i] * kFullScale * 10) / 10;
        // A new set is empty, so its first value is appended; later ones replace it, which keeps
        // one bar per name.
        sets[i]->count() == 0 ? sets[i]->append(percent) : sets[i]->replace(0, percent);
    }
}

/// Each sample holds for its second, the newest ending at the right edge; so the first is seen at once.
void CStatGraph::DrawOverTime() {
    // With three samples the edge starts three seconds before the right end, and six points are
    // drawn.
    const double first = static_cast<double>(kGraphPoints - m_points.size());
    for (size_t band = 0; band < m_bands.size(); ++band) {
        QList<QPointF> edge;
        edge.reserve(static_cast<qsizetype>(2 * m_points.size()));
        double x = first;
        for (const std::vector<double>& point : m_points) {
            // A sample with fewer values than there are bands counts as 0 in the missing ones.
            const double y = band < point.size() ? point[band] : 0;
            // Two points at the same height make a level step one second wide; the increment moves
            // x on to where the next step starts.
            edge.append({x, y});
            edge.append({++x, y});
        }
        // Handing over the whole edge at once causes one update instead of one for each point.
        m_bands[band]->replace(edge);
    }
}

void CStatGraph::FollowPalette() {
    QChart& chart = Chart();
    const QPalette colours = palette();
    chart.setTheme(IsDark(colours) ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    chart.setBackgroundBrush(colours.color(QPalette::Base));
    chart.setTitleBrush(colours.color(QPalette::Text));
    chart.legend()->setLabelColor(colours.color(QPalette::Text));
    QFont title = font();
    title.setBold(true);
    chart.setTitleFont(title);
    for (QAbstractAxis* axis : chart.axes()) {
        axis->setLabelsColor(colours.color(QPalette::Text));
        axis->setTitleBrush(colours.color(QPalette::Text));
    }
    m_view->setBackgroundBrush(colours.color(QPalette::Base));
}

void CStatGraph::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        FollowPalette();
        // The theme picks the colours of the bands again.
        if (m_series) {
            Rebuild();
            // The rebuilt chart is empty, so it is filled from the kept shares or points without
            // taking a new sample.
            m_bars ? DrawShares() : DrawOverTime();
        }
    }
    QWidget::changeEvent(event);
}

void CStatGraph::SetAccumulated(bool accumulated) {
    m_accumulated = accumulated;
    // Affects the samples to come; points already stored keep the values with which they were
    // taken.
    if (m_series) m_series->SetAccumulated(accumulated);
}

QImage CStatGraph::Picture() const {
    return m_view->grab().toImage();
}

void CStatGraph::Print(QPrinter& printer) const {
    QPainter painter(&printer);
    m_view->render(&painter, QRectF(painter.viewport()), m_view->viewport()->rect(), Qt::KeepAspectRatio);
}

void CStatGraph::AskAndPrint() {
    // The qualification is needed: inside the class the plain name would find this method instead
    // of the free function.
    ql::AskAndPrint(this, [this](QPrinter& printer) { Print(printer); }, {.landscape = true});
}

bool CStatGraph::CanDo(EditCommand command) const {
    // Without an open graph there is nothing to copy or print.
    return m_series && (command == EditCommand::Copy || command == EditCommand::Print);
}

void CStatGraph::Do(EditCommand command) {
    if (command == EditCommand::Copy) QGuiApplication::clipboard()->setImage(Picture());
    if (command == EditCommand::Print) AskAndPrint();
}

}  // namespace ql
