// The tabbed pages on the left of the frame: one stack for logged events and one for blocked events.
#pragma once

#include <QStackedWidget>
#include <QTabWidget>
#include <array>

namespace ql {

/// Its tabs lie along the bottom. When the titles do not all fit on one line, they are broken over two or three; when
/// they do not fit even so, only the selected tab keeps its own, and the others show their icon, and the title as a
/// tool tip.
class CPropertyView final : public QTabWidget {
public:
    explicit CPropertyView(QWidget* parent = nullptr);

    int AddPage(QWidget* page, const QIcon& icon, const QString& title);
    void SelectPage(int index) { setCurrentIndex(index); }

private:
    void resizeEvent(QResizeEvent* event) override;
    void FitTitles();

    QStringList m_titles;
};

enum class Side { Logged, Blocked };

class CPropertyViewParent final : public QStackedWidget {
public:
    explicit CPropertyViewParent(QWidget* parent = nullptr);

    CPropertyView& Pages(Side side) const { return *m_sides[static_cast<size_t>(side)]; }
    void ShowSide(Side side) { setCurrentWidget(&Pages(side)); }
    Side ShownSide() const { return static_cast<Side>(currentIndex()); }
    QWidget* ShownPage() const { return Pages(ShownSide()).currentWidget(); }

    /// The shown side and page as the one number of the stored layout.
    int Tab() const;
    void SelectTab(int tab);

private:
    const std::array<CPropertyView*, 2> m_sides{new CPropertyView, new CPropertyView};
};

}  // namespace ql
