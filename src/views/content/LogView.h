// Shows the lines of a log, with selection, links and search. Only the visible lines are ever laid out, so the size
// of the log does not matter.
#pragma once

#include <QAbstractScrollArea>
#include <QTextLayout>
#include <memory>

#include "views/FindBar.h"
#include "views/log/LogText.h"

namespace ql {

/// Of a notice such as the word that a message is cut short, in a log and above a page alike; the same on a dark
/// palette.
inline constexpr QRgb kNoticeColor = qRgb(255, 0, 0);

class LogView final : public QAbstractScrollArea, public Searchable {
    Q_OBJECT

public:
    explicit LogView(QWidget* parent = nullptr);

    /// The guidance is shown while there is no line.
    void Clear(QString guidance = {});
    void Add(LogLines lines);
    const LogText& GetText() const { return m_text; }

    void SetWrapping(bool wrap);
    bool IsAtEnd() const;
    void ScrollToEnd();

    bool HasSelection() const { return m_anchor != m_cursor; }
    void SelectAll();
    /// Stops soon after `limit` characters.
    QString SelectedText(qsizetype limit) const;
    /// All the lines, joined by line feeds.
    QString PlainText() const;
    /// Empty for a line that is not in sight.
    QRect LineRect(size_t line) const;

    void RestartSearch() override { m_search.reset(); }
    SearchStep SearchOn(const Keyword& keyword) override;

signals:
    void LinkActivated(ql::LogLink link);
    void MenuRequested(QPoint globalPosition);

private:
    struct Place {
        size_t line = 0;
        int column = 0;

        auto operator<=>(const Place&) const = default;
    };

    struct PlacedLine {
        size_t index;
        LogLine line;
        std::unique_ptr<QTextLayout> layout;
        int top;
        int height;
    };

    struct SearchPlace {
        Place next;
    };

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    PlacedLine LayOut(size_t index, int top = 0) const;
    std::vector<PlacedLine> VisibleLines() const;
    int TextLeft() const;
    void PaintLine(QPainter& painter, const PlacedLine& placed) const;
    void UpdateVerticalRange();
    void UpdateHorizontalRange();

    Place PlaceAt(QPoint point) const;
    std::optional<LogLink> LinkAt(QPoint point) const;
    void FollowNearestLink();
    void ExtendSelection();
    void Select(Place anchor, Place cursor);
    QString TextBetween(Place from, Place to, qsizetype limit) const;
    bool SelectMatch(const Keyword& keyword, Place from);
    void BringIntoSight(Place place);

    LogText m_text;
    QString m_guidance;
    bool m_wrap = false;
    int m_widest = 0;  ///< of the lines seen so far
    Place m_anchor;
    Place m_cursor;
    QPoint m_dragPoint;
    QTimer m_dragScroll;
    std::optional<SearchPlace> m_search;
    /// A search came to the end, so the next one begins at the top.
    bool m_searchFromTop = false;
};

}  // namespace ql
