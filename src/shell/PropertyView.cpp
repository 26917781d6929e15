#include "shell/PropertyView.h"

#include <QTabBar>

namespace ql {
namespace {

constexpr int kTabsPerSide = 5;

}  // namespace

CPropertyView::CPropertyView(QWidget* parent) : QTabWidget(parent) {
    setTabPosition(South);
    setDocumentMode(true);
    setElideMode(Qt::ElideRight);
    setUsesScrollButtons(false);
    tabBar()->setExpanding(true);
    connect(this, &QTabWidget::currentChanged, this, &CPropertyView::FitTitles);
}

int CPropertyView::AddPage(QWidget* page, const QIcon& icon, const QString& title) {
    m_titles << title.trimmed();
    const int index = addTab(page, icon, m_titles.back());
    tabBar()->setAccessibleTabName(index, m_titles.back());
    return index;
}

void CPropertyView::resizeEvent(QResizeEvent* event) {
    FitTitles();
    QTabWidget::resizeEvent(event);
}

void CPropertyView::FitTitles() {
    for (int tab = 0; tab < count(); ++tab) setTabText(tab, m_titles[tab]);
    const bool allFit = tabBar()->sizeHint().width() <= width();
    for (int tab = 0; tab < count(); ++tab) {
        if (!allFit && tab != currentIndex()) setTabText(tab, {});
        setTabToolTip(tab, allFit ? QString() : m_titles[tab]);
    }
}

CPropertyViewParent::CPropertyViewParent(QWidget* parent) : QStackedWidget(parent) {
    for (CPropertyView* side : m_sides) addWidget(side);
    // Stated, because what the tabs ask for changes with their titles.
    setMinimumWidth(200);
}

int CPropertyViewParent::Tab() const {
    return currentIndex() * kTabsPerSide + Pages(ShownSide()).currentIndex();
}

void CPropertyViewParent::SelectTab(int tab) {
    const Side side = tab < kTabsPerSide ? Side::Logged : Side::Blocked;
    Pages(side).SelectPage(tab % kTabsPerSide);
    ShowSide(side);
}

}  // namespace ql
