// Laying out, scrolling and painting.
#include "views/content/LogView.h"

#include <QPainter>
#include <QScrollBar>
#include <QtMath>

#include "controls/Guidance.h"
#include "controls/Icons.h"

namespace ql {
namespace {

constexpr int kMargin = 12;
constexpr int kTopMargin = 6;
constexpr int kLeading = 2;
constexpr int kHeadingGap = 5;
constexpr int kStripeWidth = 3;
constexpr int kTabStop = 8;

bool IsHeading(LineStyle style) {
    return style == LineStyle::ClientHeading || style == LineStyle::ServerHeading;
}

/// The colour of the side that sent the line.
std::optional<QColor> SenderColor(LineStyle style) {
    if (style == LineStyle::Client || style == LineStyle::ClientHeading) return ToneColor(Tone::Good);
    if (style == LineStyle::Server || style == LineStyle::ServerHeading) return ToneColor(Tone::Accent);
    return std::nullopt;
}

QColor TextColor(LineStyle style, const QPalette& palette) {
    const bool dark = palette.base().color().lightness() < palette.text().color().lightness();
    if (IsHeading(style)) return ToneColor(Tone::Plain);
    if (style == LineStyle::Link) return ToneColor(Tone::Danger);
    if (style == LineStyle::Notice) return kNoticeColor;
    if (style == LineStyle::Url) return dark ? 0x5CCFD0 : 0x0B7A7C;
    if (style == LineStyle::Addresses) return dark ? 0xC4A2E8 : 0x74429E;
    return SenderColor(style).value_or(palette.text().color());
}

/// Keeps the length, so that columns are those of the text itself.
QString WithoutControls(QString text) {
    const auto isControl = [](QChar character) {
        const QChar::Category kind = character.category();
        return (kind == QChar::Other_Control && character != '\t') || kind == QChar::Other_Format ||
               kind == QChar::Separator_Line || kind == QChar::Separator_Paragraph;
    };
    std::replace_if(text.begin(), text.end(), isControl, QChar('.'));
    return text;
}

}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName("Session log");
    viewport()->setMouseTracking(true);
    connect(&m_dragScroll, &QTimer::timeout, this, &LogView::ExtendSelection);
}

void LogView::Clear(QString guidance) {
    m_text = {};
    m_guidance = std::move(guidance);
    m_widest = 0;
    Select({}, {});
    UpdateVerticalRange();
    UpdateHorizontalRange();
}

void LogView::Add(LogLines lines) {
    const size_t shift = m_text.LineCount() > 0 ? lines.top.LineCount() : 0;
    m_text.Add(std::move(lines));
    if (HasSelection()) {
        m_anchor.line += shift;
        m_cursor.line += shift;
    }
    UpdateVerticalRange();
    if (const int top = verticalScrollBar()->value(); top > 0) {
        verticalScrollBar()->setValue(top + static_cast<int>(shift));
    }
    UpdateHorizontalRange();
    viewport()->update();
}

void LogView::SetWrapping(bool wrap) {
    if (std::exchange(m_wrap, wrap) == wrap) return;
    m_widest = 0;
    // A bar that came and went would change the wrapping that it depends on.
    setVerticalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    resizeEvent(nullptr);
}

bool LogView::IsAtEnd() const {
    return verticalScrollBar()->value() == verticalScrollBar()->maximum();
}

void LogView::ScrollToEnd() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

LogView::PlacedLine LogView::LayOut(size_t index, int top) const {
    LogLine line = m_text.Line(index);
    QFont lineFont = font();
    lineFont.setBold(line.style == LineStyle::Addresses);
    lineFont.setUnderline(line.link.has_value());
    if (IsHeading(line.style)) lineFont = window()->font();

    QTextOption option(Qt::AlignLeft);
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(m_wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTabStopDistance(kTabStop * QFontMetricsF(font()).horizontalAdvance(' '));
    auto layout = std::make_unique<QTextLayout>(WithoutControls(QString::fromStdString(line.text)), lineFont);
    layout->setTextOption(option);

    int height = IsHeading(line.style) ? kHeadingGap + kLeading : 0;
    layout->beginLayout();
    for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
        row.setLineWidth(std::max(viewport()->width() - 2 * kMargin, kMargin));
        row.setPosition({0, height + kLeading / 2.0});
        height += qCeil(row.height()) + kLeading;
    }
    layout->endLayout();
    return {index, std::move(line), std::move(layout), top, height};
}

std::vector<LogView::PlacedLine> LogView::VisibleLines() const {
    std::vector<PlacedLine> lines;
    auto index = static_cast<size_t>(verticalScrollBar()->value());
    for (int top = kTopMargin; top < viewport()->height() && index < m_text.LineCount(); top += lines.back().height) {
        lines.push_back(LayOut(index++, top));
    }
    return lines;
}

int LogView::TextLeft() const {
    return kMargin - horizontalScrollBar()->value();
}

QRect LogView::LineRect(size_t line) const {
    for (const PlacedLine& placed : VisibleLines()) {
        if (placed.index == line) return {TextLeft(), placed.top, qCeil(placed.layout->maximumWidth()), placed.height};
    }
    return {};
}

/// The bar counts lines, and ends where the last of them comes into sight.
void LogView::UpdateVerticalRange() {
    size_t first = m_text.LineCount();
    for (int room = viewport()->height() - 2 * kTopMargin; first > 0; --first) {
        room -= LayOut(first - 1).height;
        if (room < 0 && first < m_text.LineCount()) break;
    }
    verticalScrollBar()->setPageStep(std::max(static_cast<int>(m_text.LineCount() - first), 1));
    verticalScrollBar()->setMaximum(static_cast<int>(std::min<size_t>(first, INT_MAX)));
}

void LogView::UpdateHorizontalRange() {
    if (!m_wrap) {
        for (const PlacedLine& placed : VisibleLines()) {
            m_widest = std::max(m_widest, qCeil(placed.layout->maximumWidth()) + 2 * kMargin);
        }
    }
    horizontalScrollBar()->setSingleStep(kTabStop * fontMetrics().averageCharWidth());
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setMaximum(std::max(m_widest - viewport()->width(), 0));
}

void LogView::resizeEvent(QResizeEvent*) {
    const bool keepEnd = IsAtEnd() && verticalScrollBar()->value() > 0;
    UpdateVerticalRange();
    if (keepEnd) ScrollToEnd();
    UpdateHorizontalRange();
    viewport()->update();
}

void LogView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) resizeEvent(nullptr);
    QAbstractScrollArea::changeEvent(event);
}

void LogView::scrollContentsBy(int, int dy) {
    if (dy != 0) UpdateHorizontalRange();
    viewport()->update();
}

void LogView::paintEvent(QPaintEvent*) {
    if (m_text.LineCount() == 0) return PaintGuidance(viewport(), m_guidance);
    QPainter painter(viewport());
    for (const PlacedLine& placed : VisibleLines()) PaintLine(painter, placed);
}

void LogView::PaintLine(QPainter& painter, const PlacedLine& placed) const {
    const LineStyle style = placed.line.style;
    if (std::optional<QColor> color = SenderColor(style)) {
        QRect band(0, placed.top, viewport()->width(), placed.height);
        if (IsHeading(style)) band.setTop(band.top() + kHeadingGap);
        painter.fillRect(band.x(), band.y(), kStripeWidth, band.height(), *color);
        color->setAlphaF(IsHeading(style) ? 0.12F : 0.04F);
        painter.fillRect(band, *color);
    }

    QList<QTextLayout::FormatRange> selected;
    if (const auto [from, to] = std::minmax(m_anchor, m_cursor); placed.index >= from.line && placed.index <= to.line) {
        QTextLayout::FormatRange range{placed.index == from.line ? from.column : 0, 0, {}};
        range.length = (placed.index == to.line ? to.column : placed.layout->text().size()) - range.start;
        range.format.setBackground(palette().highlight());
        range.format.setForeground(palette().highlightedText());
        if (range.length > 0) selected.push_back(range);
    }
    painter.setPen(TextColor(style, palette()));
    placed.layout->draw(&painter, QPoint(TextLeft(), placed.top), selected);
}

}  // namespace ql
