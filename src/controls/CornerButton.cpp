#include "controls/CornerButton.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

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

CCornerButton::CCornerButton(QWidget* view, Qt::Corner corner)
    : QToolButton(view), m_view(view), m_surface(SurfaceOf(view)) {
    setIcon(Icon("chevron-down"));
    setIconSize({12, 12});
    setFixedSize(kSide, kSide);
    // A view made of a bar over a scrolling area, such as a page with its address, has the area as its focus proxy.
    auto* scrolling = qobject_cast<QAbstractScrollArea*>(view);
    if (!scrolling) scrolling = qobject_cast<QAbstractScrollArea*>(view->focusProxy());
    if (scrolling && scrolling->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        m_scrolling = scrolling;
        m_policy = scrolling->verticalScrollBarPolicy();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrolling->verticalScrollBar());
        setFixedSize(bar, kSide);
        setIconSize({std::min(bar, 12), 12});
        const bool top = corner == Qt::TopLeftCorner || corner == Qt::TopRightCorner;
        scrolling->addScrollBarWidget(this, top ? Qt::AlignTop : Qt::AlignBottom);
        scrolling->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setToolTip(QText(Str::CornerButtonTip));
    setAccessibleName("Context menu");
    connect(this, &QToolButton::clicked, this, &CCornerButton::OpenMenu);
    m_surface->installEventFilter(this);
    MoveToCorner(corner);
}

void CCornerButton::setVisible(bool visible) {
    m_shown = visible;
    QToolButton::setVisible(visible);
    if (m_scrolling) m_scrolling->setVerticalScrollBarPolicy(visible ? Qt::ScrollBarAlwaysOn : m_policy);
}

void CCornerButton::hideEvent(QHideEvent* event) {
    QToolButton::hideEvent(event);
    // The view hid its scroll bar, and the button with it, by a policy of its own.
    if (m_scrolling && m_shown) {
        QTimer::singleShot(0, this, [this] {
            if (m_shown) m_scrolling->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        });
    }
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
    if (m_scrolling) return;
    const QRect area = m_surface == m_view ? m_surface->rect() : m_surface->geometry();
    if (area.width() <= kSide || area.height() <= kSide) return;
    const bool right = m_corner == Qt::TopRightCorner || m_corner == Qt::BottomRightCorner;
    const bool bottom = m_corner == Qt::BottomLeftCorner || m_corner == Qt::BottomRightCorner;
    move(area.topLeft() + QPoint(right ? area.width() - kSide : 0, bottom ? area.height() - kSide : 0) - m_offset);
    raise();
}

void CCornerButton::OpenMenu() {
    const QPoint below = mapToGlobal(rect().bottomLeft());
    m_view->setFocus();
    QContextMenuEvent event(QContextMenuEvent::Other, m_surface->mapFromGlobal(below), below);
    QApplication::sendEvent(m_surface, &event);
}

}  // namespace ql
