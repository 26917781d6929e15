#include "controls/CornerButton.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>

#include "controls/Icons.h"
#include "controls/PlainText.h"
#include "core/strings/Controls.h"

namespace ql {
namespace {

constexpr int kSide = 18;

QWidget* SurfaceOf(QWidget* view) {
    const auto* scrolling = qobject_cast<QAbstractScrollArea*>(view);
    return scrolling ? scrolling->viewport() : view;
}

}  // namespace

CCornerButton::CCornerButton(QWidget* view, Qt::Corner corner) : QToolButton(view), m_surface(SurfaceOf(view)) {
    setIcon(Icon("chevron-down"));
    setIconSize({12, 12});
    setFixedSize(kSide, kSide);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setToolTip(QText(Str::CornerButtonTip));
    setAccessibleName("Context menu");
    connect(this, &QToolButton::clicked, this, &CCornerButton::OpenMenu);
    m_surface->installEventFilter(this);
    MoveToCorner(corner);
}

void CCornerButton::MoveToCorner(Qt::Corner corner, int dx, int dy) {
    m_corner = corner;
    m_offset = {dx, dy};
    Place();
}

bool CCornerButton::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show) Place();
    return false;
}

void CCornerButton::Place() {
    const QRect area = m_surface == parentWidget() ? m_surface->rect() : m_surface->geometry();
    if (area.width() <= kSide || area.height() <= kSide) return;
    const bool right = m_corner == Qt::TopRightCorner || m_corner == Qt::BottomRightCorner;
    const bool bottom = m_corner == Qt::BottomLeftCorner || m_corner == Qt::BottomRightCorner;
    move(area.topLeft() + QPoint(right ? area.width() - kSide : 0, bottom ? area.height() - kSide : 0) - m_offset);
    raise();
}

void CCornerButton::OpenMenu() {
    const QPoint below = mapToGlobal(rect().bottomLeft());
    parentWidget()->setFocus();
    QContextMenuEvent event(QContextMenuEvent::Other, m_surface->mapFromGlobal(below), below);
    QApplication::sendEvent(m_surface, &event);
}

}  // namespace ql
