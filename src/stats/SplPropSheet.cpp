#include "stats/SplPropSheet.h"

#include "app/KTAApp.h"
#include "app/graphs/GraphSeries.h"
#include "core/strings/Statistics.h"
#include "stats/graphs/StatGraph.h"
#include "stats/traffic/NewActivityPane.h"
#include "stats/traffic/OtherServicesView.h"
#include "stats/traffic/StatTreeView.h"
#include "stats/traffic/StatView.h"

namespace ql {
namespace {

struct Page {
    StringEntry title;
    const char* icon;
    bool wanted;
    QWidget* (*make)(CKTAApp&, CStatGraph&);
};

template <class View>
QWidget* Make(CKTAApp& app, CStatGraph&) {
    return new View(app);
}

template <CStatView::Kind kind>
QWidget* MakeStatView(CKTAApp& app, CStatGraph& graph) {
    return new CStatView(app, kind, &graph);
}

}  // namespace

CSplPropSheet::CSplPropSheet(CKTAApp& app, CTextView& content, QWidget* parent)
    : QTabWidget(parent), m_app(app), m_graph(new CStatGraph(app, content)) {
    setTabPosition(South);
    setDocumentMode(true);
    UpdateOptionalPanes();
}

void CSplPropSheet::UpdateOptionalPanes() {
    using enum CStatView::Kind;
    const Options& options = m_app.GetOptions();
    const std::array<Page, kPageCount> pages{{
        {Str::ClientsTab, "client", true, MakeStatView<Clients>},
        {Str::ServersTab, "server", true, MakeStatView<Servers>},
        {Str::UsersTab, "user", options.ShowsUserStatistics(), MakeStatView<Users>},
        {Str::RecentActivityTab, "activity", options.showRecentActivityTab, Make<CStatTreeView>},
        {Str::OtherServicesTab, "service", options.showOtherServicesTab, Make<COtherServicesView>},
        {Str::NewActivityTab, "flag", options.showNewActivityTab, Make<CNewActivityPane>},
    }};

    int index = 0;
    for (size_t i = 0; i < kPageCount; ++i) {
        const Page& page = pages[i];
        if (page.wanted && !m_pages[i]) {
            m_pages[i] = page.make(m_app, *m_graph);
            insertTab(index, m_pages[i], Icon(page.icon), QText(page.title));
        } else if (!page.wanted && m_pages[i]) {
            m_pages[i] = nullptr;
            RemoveTab(index);
        }
        if (page.wanted) ++index;
    }
}

bool CSplPropSheet::ShowDefaultGraph() {
    auto* view = dynamic_cast<CStatView*>(currentWidget());
    if (!view || !view->HasGraph()) view = static_cast<CStatView*>(m_pages[0]);
    // The protocols charted are the list's columns, which show what was counted when the list last took its figures.
    view->Refresh();
    view->OpenGraph(*m_graph, GraphChoice::Distribution);
    return m_graph->IsShown();
}

void CSplPropSheet::RemoveTab(int index) {
    if (index == currentIndex()) setCurrentIndex(index - 1);
    // Its tab goes with it.
    const std::unique_ptr<QWidget> page(widget(index));
}

}  // namespace ql
