// The graph page of the content pane: the top stations, the protocol distribution or the traffic over time, drawn
// from one sample a second. Each request builds its chart anew.
#pragma once

#include <QWidget>
#include <deque>

#include "app/graphs/GraphSeries.h"
#include "controls/Pane.h"

class QBarSeries;
class QChart;
class QChartView;
class QLineSeries;
class QPrinter;

namespace ql {

class CKTAApp;
class CommandSet;
class CStationTable;
class CTextView;

struct GraphSetup {
    GraphRequest request;
    /// The names of the channels, in the order of the values; for a top-5 graph without "Others".
    QStringList names;
    QString title;
    /// What the figures are of, for the content pane's header: the chart shows the title.
    QString source;
};

class CStatGraph final : public QWidget, public Pane {
    Q_OBJECT

public:
    CStatGraph(CKTAApp& app, CTextView& content);

    /// Builds the chart, draws its first sample and shows it in the content pane.
    void Open(const CStationTable& table, GraphSetup setup);
    bool IsShown() const;
    std::optional<GraphChoice> Choice() const;
    QStringList ChannelNames() const { return m_setup.names; }
    const std::deque<std::vector<double>>& Points() const { return m_points; }
    /// The bars as last drawn, each a share of 1.
    const std::vector<double>& Shares() const { return m_shares; }
    QChart& Chart() const;

    /// Takes a sample now; the timer does so every second while the page is shown.
    void Sample(bool forced);
    QImage Picture() const;
    void Print(QPrinter& printer) const;

    bool CanDo(EditCommand command) const override;
    void Do(EditCommand command) override;

private:
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

    void Close();
    void Rebuild();
    void BuildShares();
    void BuildOverTime();
    void DrawShares();
    void DrawOverTime();
    void FollowPalette();
    void SetAccumulated(bool accumulated);
    void AskAndPrint();

    CKTAApp& m_app;
    CTextView& m_content;
    QChartView* const m_view;
    CommandSet* const m_commands;
    QList<QAction*> m_menu;
    const CStationTable* m_table = nullptr;
    GraphSetup m_setup;
    std::optional<GraphSeries> m_series;
    bool m_accumulated = true;
    std::deque<std::vector<double>> m_points;
    std::vector<double> m_shares;
    std::vector<QLineSeries*> m_bands;  ///< the upper edges, lowest band first
    QBarSeries* m_bars = nullptr;
    int m_timer = 0;
};

}  // namespace ql
