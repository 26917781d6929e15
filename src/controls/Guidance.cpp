/*
 * Paints a centred, muted text over an empty widget; GuidedTreeWidget does so after its own
 * painting.
 */
#include "controls/Guidance.h"

#include <QPainter>
#include <QWidget>

#include "controls/Icons.h"

namespace ql {

void PaintGuidance(QWidget* surface, const QString& text) {
    // One line height of margin on each side, so it grows with the font.
    const int margin = surface->fontMetrics().height();
    QPainter painter(surface);
    QFont font = surface->window()->font();
    font.setResolveMask(QFont::AllPropertiesResolved);  // or a monospaced surface would lend it its family
    painter.setFont(font);
    painter.setPen(ToneColor(Tone::Muted));
    painter.drawText(surface->rect().adjusted(margin, 0, -margin, 0), Qt::AlignCenter | Qt::TextWordWrap, text);
}

GuidedTreeWidget::GuidedTreeWidget(QString guidance, QWidget* parent)
    : QTreeWidget(parent), m_guidance(std::move(guidance)) {}

void GuidedTreeWidget::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);
    // The painter must open on the viewport, because a scroll area's paint event belongs to that.
    if (topLevelItemCount() == 0 && isEnabled()) PaintGuidance(viewport(), m_guidance);
}

}  // namespace ql
