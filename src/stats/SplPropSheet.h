// The statistics pane at the bottom of the main window: one list at a time, above a row of tabs.
#pragma once

#include <QTabWidget>
#include <array>

namespace ql {

class CKTAApp;
class CStatGraph;
class CTextView;

/// Its pages refresh themselves, and are Panes. The frame keeps currentIndex() in the layout.
class CSplPropSheet final : public QTabWidget {
    Q_OBJECT

public:
    /// The content pane shows the graphs of the statistics.
    CSplPropSheet(CKTAApp& app, CTextView& content, QWidget* parent = nullptr);

    CStatGraph& Graph() const { return *m_graph; }

    /// The current protocol distribution, of the chosen list's stations, else of the clients; false when there is
    /// nothing to chart.
    bool ShowDefaultGraph();

    /// Adds and removes tabs as the options now say.
    void UpdateOptionalPanes();

private:
    static constexpr size_t kPageCount = 6;

    void RemoveTab(int index);

    CKTAApp& m_app;
    CStatGraph* const m_graph;
    std::array<QWidget*, kPageCount> m_pages{};  ///< null for those that are switched off
};

}  // namespace ql
