#include "shell/PropertyView.h"

#include <QStyle>
#include <QTabBar>
#include <bit>
#include <climits>

namespace ql {
namespace {

constexpr int kTabsPerSide = 5;
/// A title is broken into at most this many lines before the tabs give up their titles.
constexpr int kMostLines = 3;

/// The text broken at its spaces into that many lines, the widest of them as narrow as can be. A line does not begin
/// with a dash, which belongs to the word before it.
QString Broken(const QString& title, int lines, const QFontMetrics& metrics) {
    const QStringList words = title.split(' ', Qt::SkipEmptyParts);
    QList<int> breaks;  // the words before which a line begins
    for (int word = 1; word < words.size(); ++word) {
        if (!words[word].startsWith('-')) breaks << word;
    }
    if (lines <= 1 || breaks.isEmpty()) return title;
    QString best = title;
    int narrowest = INT_MAX;
    const auto width = [&](const QString& text) { return metrics.size(0, text).width(); };
    // Each subset of breaks of the right size; titles have few words.
    const int choices = static_cast<int>(breaks.size());
    for (int mask = 1; mask < (1 << choices); ++mask) {
        if (std::popcount(static_cast<unsigned>(mask)) != lines - 1) continue;
        QString text;
        for (int word = 0; word < words.size(); ++word) {
            const int at = static_cast<int>(breaks.indexOf(word));
            if (word > 0) text += at >= 0 && (mask & (1 << at)) ? '\n' : ' ';
            text += words[word];
        }
        if (width(text) < narrowest) {
            narrowest = width(text);
            best = text;
        }
    }
    return best;
}

/// Its tabs are as high as their titles of several lines; a plain tab bar is as high as one line.
class TitlesTabBar final : public QTabBar {
public:
    using QTabBar::QTabBar;

private:
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        const int title = fontMetrics().size(Qt::TextShowMnemonic, tabText(index)).height();
        size.setHeight(
            std::max(size.height(), title + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, nullptr, this)));
        return size;
    }
};

}  // namespace

CPropertyView::CPropertyView(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new TitlesTabBar);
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
    // A title that is broken over lines is shown whole, or the tab bar would cut its last line short.
    setElideMode(Qt::ElideNone);
    for (int lines = 1; lines <= kMostLines; ++lines) {
        for (int tab = 0; tab < count(); ++tab) setTabText(tab, Broken(m_titles[tab], lines, fontMetrics()));
        if (tabBar()->sizeHint().width() <= width()) {
            for (int tab = 0; tab < count(); ++tab) setTabToolTip(tab, {});
            return;
        }
    }
    setElideMode(Qt::ElideRight);
    for (int tab = 0; tab < count(); ++tab) {
        setTabText(tab, tab == currentIndex() ? m_titles[tab] : QString());
        setTabToolTip(tab, m_titles[tab]);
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
