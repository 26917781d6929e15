// Selecting in a log with the mouse and by searching, and following its links.
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include "platform/Clock.h"
#include "views/content/LogView.h"

namespace ql {
namespace {

// The period of m_dragScroll, which runs from the first move with the left button held until the
// button is let go.
constexpr Duration kDragScrollInterval = 40ms;
// SearchOn hands control back after about this long, so that a long log is searched in slices and
// the window stays responsive.
constexpr Duration kSearchStep = 10ms;

// Matches are byte offsets in UTF-8, while columns count the UTF-16 units of a QString. In "é=1"
// the "=" lies at offset 2 but in column 1.
int ColumnOf(std::string_view text, size_t offset) {
    return static_cast<int>(QString::fromUtf8(text.substr(0, offset)).size());
}

// The inverse of ColumnOf. Column 0 needs no conversion, which spares it for each line that a
// search enters at its start.
size_t OffsetOf(const std::string& text, int column) {
    return column == 0 ? 0 : static_cast<size_t>(QString::fromStdString(text).left(column).toUtf8().size());
}

}  // namespace

// Every change of the selection passes through here and drops the search under way, so the next
// one starts from the new selection and not from a stale place.
void LogView::Select(Place anchor, Place cursor) {
    m_anchor = anchor;
    m_cursor = cursor;
    RestartSearch();
    m_searchFromTop = false;
    viewport()->update();
}

void LogView::SelectAll() {
    // The cursor goes one line past the last, at column 0. TextBetween stops at the last line but
    // may then end in a line feed, which PlainText avoids by ending within that line.
    Select({}, {m_text.LineCount(), 0});
}

QString LogView::SelectedText(qsizetype limit) const {
    // The anchor lies after the cursor when the selection was dragged upwards, so the two are put
    // in order first.
    const auto [from, to] = std::minmax(m_anchor, m_cursor);
    return TextBetween(from, to, limit);
}

QString LogView::PlainText() const {
    if (m_text.LineCount() == 0) return {};
    const size_t last = m_text.LineCount() - 1;
    const auto end = static_cast<int>(QString::fromStdString(m_text.Line(last).text).size());
    return TextBetween({}, {last, end}, std::numeric_limits<qsizetype>::max());
}

QString LogView::TextBetween(Place from, Place to, qsizetype limit) const {
    QString text;
    // The limit is checked before a line is added, not within it, so the result can exceed it by
    // the last line taken.
    for (size_t index = from.line; index <= to.line && index < m_text.LineCount() && text.size() <= limit; ++index) {
        const LogLine line = m_text.Line(index);
        QString part = QString::fromStdString(line.text);
        // The end is cut before the start, since both columns count from the start of the whole
        // line. Columns 2 to 5 of "abcdefg" give "abcde" and then "cde"; the other way round, the
        // end would be off by two.
        if (index == to.line) part.truncate(to.column);
        text += index == from.line ? part.mid(from.column) : part;
        if (index != to.line && line.form != LineForm::TextGoesOn) text += '\n';
    }
    return text;
}

LogView::Place LogView::PlaceAt(QPoint point) const {
    const std::vector<PlacedLine> lines = VisibleLines();
    for (const PlacedLine& placed : lines) {
        if (point.y() >= placed.top + placed.height) continue;
        // The last row that does not begin below the point is taken. A point above all the lines
        // thus falls in the first row of the first one.
        int row = placed.layout->lineCount() - 1;
        while (row > 0 && placed.top + placed.layout->lineAt(row).y() > point.y()) --row;
        return {placed.index, placed.layout->lineAt(row).xToCursor(point.x() - TextLeft())};
    }
    if (lines.empty()) return {};
    return {lines.back().index, static_cast<int>(lines.back().layout->text().size())};
}

// PlaceAt answers with the nearest line even for a point beside or below the text, so the line's
// rectangle has to contain the point as well.
std::optional<LogLink> LogView::LinkAt(QPoint point) const {
    const size_t line = PlaceAt(point).line;
    const auto link = line < m_text.LineCount() ? m_text.Line(line).link : std::nullopt;
    return link && LineRect(line).contains(point) ? link : std::nullopt;
}

void LogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const Place place = PlaceAt(event->pos());
    // With Shift held the old anchor stays, and the selection grows or shrinks to the place
    // clicked.
    Select(event->modifiers() & Qt::ShiftModifier ? m_anchor : place, place);
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        m_dragPoint = event->pos();
        // Starting a running timer would begin its interval anew, and a mouse that keeps moving
        // would put off the tick again and again.
        if (!m_dragScroll.isActive()) m_dragScroll.start(kDragScrollInterval);
        return Select(m_anchor, PlaceAt(m_dragPoint));
    }
    m_dragScroll.stop();
    const Qt::CursorShape overText = m_text.LineCount() > 0 ? Qt::IBeamCursor : Qt::ArrowCursor;
    viewport()->setCursor(LinkAt(event->pos()) ? Qt::PointingHandCursor : overText);
}

/// While the mouse is held beyond an edge, the text moves by as much.
void LogView::ExtendSelection() {
    const QPoint inside(std::clamp(m_dragPoint.x(), 0, viewport()->width()),
                        std::clamp(m_dragPoint.y(), 0, viewport()->height()));
    const QPoint beyond = m_dragPoint - inside;
    if (beyond.isNull()) return;
    // One line in the direction of the mouse, and one more for each full line height beyond the
    // edge. At a height of 16, 40 pixels below give 2 + 1 = 3 lines, and 5 above give -1.
    const int lines = beyond.y() / fontMetrics().height() + std::clamp(beyond.y(), -1, 1);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + lines);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + beyond.x());
    // This comes after the scrolling, so that the place is looked up among the lines now in view.
    Select(m_anchor, PlaceAt(inside));
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    m_dragScroll.stop();
    // A press leaves anchor and cursor equal, so a selection here means the mouse was dragged or
    // Shift extended it, and no link is followed.
    if (event->button() != Qt::LeftButton || HasSelection()) return;
    if (const auto link = LinkAt(event->pos())) emit LinkActivated(*link);
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    const Place place = PlaceAt(event->pos());
    if (event->button() != Qt::LeftButton || place.line >= m_text.LineCount()) return;
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, QString::fromStdString(m_text.Line(place.line).text));
    words.setPosition(place.column);
    // The end is found first, and the step back from there gives the start. In "ab cd" column 4
    // leads to 5 and then to 3. At the end of the line there is no next boundary, the result is
    // -1, and the selection stays.
    const auto end = static_cast<int>(words.toNextBoundary());
    if (end > 0) Select({place.line, static_cast<int>(words.toPreviousBoundary())}, {place.line, end});
}

void LogView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Home:
            return verticalScrollBar()->setValue(0);
        case Qt::Key_End:
            return ScrollToEnd();
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return FollowNearestLink();
        default:
            QAbstractScrollArea::keyPressEvent(event);
    }
}

/// The first link in sight that does not lie before the selection.
void LogView::FollowNearestLink() {
    for (const PlacedLine& placed : VisibleLines()) {
        if (placed.line.link && placed.index >= std::min(m_anchor, m_cursor).line) {
            return emit LinkActivated(*placed.line.link);
        }
    }
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    emit MenuRequested(event->globalPos());
}

SearchStep LogView::SearchOn(const Keyword& keyword) {
    if (m_text.LineCount() == 0) return SearchStep::Completed;
    // One line more than there are, since the first is searched only from the selection on.
    // From the selection to the end, and after that from the top.
    if (!m_search) m_search = {m_searchFromTop ? Place{} : std::max(m_anchor, m_cursor)};
    // The place reached stays in m_search, so a call after Unfinished goes on with the line that
    // was due.
    for (const Duration end = Clock::Monotonic() + kSearchStep; m_search->next.line < m_text.LineCount();) {
        if (Clock::Monotonic() >= end) return SearchStep::Unfinished;
        // A copy, because SelectMatch resets m_search through Select when it finds something.
        const Place from = m_search->next;
        if (SelectMatch(keyword, from)) return SearchStep::Found;
        m_search->next = {from.line + 1, 0};
    }
    m_search.reset();
    m_searchFromTop = true;
    return SearchStep::Completed;
}

/// A match begins in this line, and may end in the one that continues it.
bool LogView::SelectMatch(const Keyword& keyword, Place from) {
    LogLine line = m_text.Line(from.line);
    const size_t length = line.text.size();
    if (line.form == LineForm::TextGoesOn && from.line + 1 < m_text.LineCount()) {
        line.text += m_text.Line(from.line + 1).text;
    }
    const auto match = keyword.Find(line.text, OffsetOf(line.text, from.column));
    // A match that begins in the appended text belongs to the next line, and is found when the
    // search gets there.
    if (!match || match->start >= length) return false;

    const std::string_view text = line.text;
    const Place start{from.line, ColumnOf(text, match->start)};
    // With ASCII text and a length of 80, a match from 78 to 83 ends in column 3 of the next line.
    Select(start, match->end <= length ? Place{from.line, ColumnOf(text, match->end)}
                                       : Place{from.line + 1, ColumnOf(text.substr(length), match->end - length)});
    BringIntoSight(start);
    return true;
}

void LogView::BringIntoSight(Place place) {
    if (const QRect area = LineRect(place.line); area.isNull() || area.bottom() > viewport()->height()) {
        // Without wrapping, a third of a page stays above the match as context.
        const int context = m_wrap ? 0 : verticalScrollBar()->pageStep() / 3;
        verticalScrollBar()->setValue(static_cast<int>(place.line) - context);
    }
    const PlacedLine placed = LayOut(place.line);
    const auto x = static_cast<int>(placed.layout->lineForTextPosition(place.column).cursorToX(place.column));
    // A match within the left three quarters of the view stays where it is; any other is scrolled
    // to about the middle.
    if (const int shown = x + TextLeft(); shown < 0 || shown > viewport()->width() * 3 / 4) {
        horizontalScrollBar()->setValue(x - viewport()->width() / 2);
    }
}

}  // namespace ql
