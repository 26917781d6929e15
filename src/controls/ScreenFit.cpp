#include "controls/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace ql {
namespace {

QMargins KnownFrame(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

/// The frame that a window may have: its own where that is known, but at least the allowance.
QMargins FrameOf(const QWidget& window) {
    const QMargins known = KnownFrame(window);
    return {std::max(known.left(), kFrameAllowance.left()), std::max(known.top(), kFrameAllowance.top()),
            std::max(known.right(), kFrameAllowance.right()), std::max(known.bottom(), kFrameAllowance.bottom())};
}

/// A dialog opens on the screen of its owner.
const QScreen& AnchorScreen(const QWidget& window) {
    const QWidget* anchor = window.parentWidget() ? window.parentWidget()->window() : &window;
    return anchor->screen() ? *anchor->screen() : *QApplication::primaryScreen();
}

bool IsFitted(const QWidget& widget) {
    if (!widget.isWindow() || widget.testAttribute(Qt::WA_DontShowOnScreen)) return false;
    if (widget.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return false;
    const Qt::WindowType type = widget.windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

bool HoldsButtons(QLayoutItem& item) {
    if (qobject_cast<QDialogButtonBox*>(item.widget())) return true;
    QLayout* row = item.layout();
    if (!row) return false;
    for (int i = 0; i < row->count(); ++i) {
        if (qobject_cast<QDialogButtonBox*>(row->itemAt(i)->widget())) return true;
    }
    return false;
}

/// The button box that ends the layout, alone or in a row with a note, which stays in sight below the scrolled part.
QLayoutItem* TakeButtons(QLayout& layout) {
    for (int i = layout.count() - 1; i >= 0; --i) {
        QLayoutItem* item = layout.itemAt(i);
        if (item->spacerItem()) continue;
        return HoldsButtons(*item) ? layout.takeAt(i) : nullptr;
    }
    return nullptr;
}

/// Moves the dialog's controls into a scroll area that the dialog can shrink around.
void AddScrollBars(QDialog& dialog) {
    QLayout* layout = dialog.layout();
    QLayoutItem* buttons = TakeButtons(*layout);
    const QMargins margins = layout->contentsMargins();

    auto* inner = new QWidget;
    inner->setLayout(layout);  // takes the layout and its widgets from the dialog
    auto* scroller = new QScrollArea;
    scroller->setObjectName("fittedToScreen");
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(inner);
    scroller->setFocusPolicy(Qt::NoFocus);

    auto* column = new QVBoxLayout(&dialog);
    column->setContentsMargins(0, 0, 0, buttons ? margins.bottom() : 0);
    column->addWidget(scroller, 1);
    if (buttons) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(margins.left(), 0, margins.right(), 0);
        // A layout is added as one, so that its owner changes with it.
        if (QLayout* foot = buttons->layout()) {
            foot->setParent(nullptr);
            row->addLayout(foot);
        } else {
            row->addItem(buttons);
        }
        column->addLayout(row);
    }
    dialog.setMinimumSize(0, 0);
    dialog.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // A layout shows the widgets that it gains only later, when their window is already shown: the controls must not
    // go out of sight meanwhile.
    if (dialog.isVisible()) scroller->show();
    column->activate();
}

QScrollArea* ScrollerOf(const QWidget& window) {
    return window.findChild<QScrollArea*>("fittedToScreen", Qt::FindDirectChildrenOnly);
}

/// The size that shows all the controls of a dialog with scroll bars, or as much as the room allows.
QSize WantedSize(QWidget& dialog, const QScrollArea& scroller, const QSize& room) {
    QWidget& inner = *scroller.widget();
    const int bar = scroller.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &scroller);
    const QSize around = dialog.size() - scroller.size();
    const int width = std::max(inner.minimumSizeHint().width(), dialog.width() - around.width() - bar);
    const QLayout* layout = inner.layout();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : inner.sizeHint().height();
    return QSize(width + bar + around.width(), height + around.height()).boundedTo(room);
}

/// How much wider the dialog would have to be for the tabs of each of its tab widgets to show without scroll buttons.
int TabShortfall(const QWidget& dialog) {
    int shortfall = 0;
    for (const QTabWidget* tabs : dialog.findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(&dialog)) continue;
        const int corners =
            (tabs->cornerWidget(Qt::TopLeftCorner) ? tabs->cornerWidget(Qt::TopLeftCorner)->width() : 0) +
            (tabs->cornerWidget(Qt::TopRightCorner) ? tabs->cornerWidget(Qt::TopRightCorner)->width() : 0);
        shortfall = std::max(shortfall, tabs->tabBar()->sizeHint().width() + corners - tabs->width());
    }
    return shortfall;
}

/// `opening`: the window is about to be shown.
void Fit(QWidget& window, bool opening) {
    const QRect room = RoomFor(window);
    auto* dialog = qobject_cast<QDialog*>(&window);
    if (dialog && dialog->layout() && !ScrollerOf(window)) {
        const QSize least = dialog->layout()->totalMinimumSize().expandedTo(window.minimumSize());
        if (least.width() > room.width() || least.height() > room.height()) AddScrollBars(*dialog);
    }
    const QScrollArea* scroller = ScrollerOf(window);
    QSize size = scroller ? WantedSize(window, *scroller, room.size()) : window.size();
    if (dialog && opening) size.rwidth() += std::max(TabShortfall(window), 0);
    size = size.boundedTo(room.size()).expandedTo(window.minimumSize()).boundedTo(room.size());
    if (size != window.size()) window.resize(size);
    // A dialog that is about to open is centred by itself, within the screen.
    if (dialog && opening && !window.testAttribute(Qt::WA_Moved)) return;
    // A place that the user or the window chose moves only as far as the screen's edges and the known frame require.
    const QRect edges = AnchorScreen(window).availableGeometry() - KnownFrame(window);
    const QRect inside = window.geometry();
    const QPoint clamped(
        std::clamp(inside.x(), edges.left(), std::max(edges.left(), edges.right() + 1 - inside.width())),
        std::clamp(inside.y(), edges.top(), std::max(edges.top(), edges.bottom() + 1 - inside.height())));
    if (clamped != inside.topLeft()) window.move(window.pos() + clamped - inside.topLeft());
}

class ScreenFitter final : public QObject {
public:
    using QObject::QObject;

private:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType() || (event->type() != QEvent::Show && event->type() != QEvent::Resize))
            return false;
        auto& widget = static_cast<QWidget&>(*watched);
        if (!IsFitted(widget)) return false;
        if (event->type() == QEvent::Show) {
            Fit(widget, true);
        } else if (widget.isVisible() && !event->spontaneous() &&
                   (ScrollerOf(widget) || !RoomFor(widget).contains(widget.geometry()))) {
            // A window that sizes itself to its content is fitted again once the change is done; a size that the user
            // gives it stands.
            QTimer::singleShot(0, &widget, [&widget] { Fit(widget, false); });
        }
        return false;
    }
};

}  // namespace

void FitWindowsToScreens() {
    static ScreenFitter* fitter = nullptr;
    if (fitter) return;
    fitter = new ScreenFitter(qApp);
    qApp->installEventFilter(fitter);
}

QRect RoomFor(const QWidget& window) {
    return AnchorScreen(window).availableGeometry() - FrameOf(window);
}

}  // namespace ql
