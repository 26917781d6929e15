#include "shell/TipBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include "controls/Icons.h"
#include "controls/PlainText.h"
#include "core/strings/Tips.h"

namespace ql {
namespace {

using enum TipCommand;

// clang-format off
constexpr TipRow kTips[] = {
    {Str::TipQuery, Query},
    {Str::TipScheduleSwitch, SwitchWorkspace},
    {Str::TipRightButton, None},
    {Str::TipBlinking, None},
    {Str::TipSides, DisplayLoggedEvents},
    {Str::TipCornerButtons, ContextMenuButtons},
    {Str::TipReportScheduler, StartReportScheduler},
    {Str::TipJobSearch, UrlRules},
    {Str::TipRatings, UrlRules},
    {Str::TipApplets, ActiveContentRules},
    {Str::TipDynamicAddresses, Options},
    {Str::TipInternalNetwork, Options},
    {Str::TipMailServer, None},
    {Str::TipNotified, None},
    {Str::TipBackup, SwitchWorkspace},
    {Str::TipTwoWorkspaces, OpenWorkspace},
    {Str::TipPassword, UserPassword},
    {Str::TipBlockPage, DefineUrlBlocker},
    {Str::TipNicknames, None},
    {Str::TipBlockedReport, StartReporter},
    {Str::TipNightReport, StartReporter},
    {Str::TipRuleOrder, MonitorRules},
    {Str::TipMailAction, None},
    {Str::TipDisableRule, None},
    {Str::TipExternal, None},
    {Str::TipDiskSpace, Options},
    {Str::TipPause, None},
    {Str::TipUpdates, None},
    {Str::TipQuickGuide, None},
    {Str::TipBrowser, ConnectToSite},
    {Str::TipStationAddress, None},
    {Str::TipEffectiveTime, None},
    {Str::TipCategories, None},
    {Str::TipCategoryUpdates, CustomizeUrlList},
};
// clang-format on

constexpr int kCommandRole = Qt::UserRole;
constexpr int kIconLeft = 5;
constexpr int kIconMargin = 10;
constexpr auto kTipInterval = std::chrono::seconds(30);

QIcon TipIcon(bool hot) {
    return Icon("info", hot ? Tone::Accent : Tone::Muted);
}

}  // namespace

std::span<const TipRow> TipTable() {
    return kTips;
}

/// Draws a tip on the bar's pattern: the icon in its box, raised where its command can run, and the text beside it.
class TipDelegate final : public QStyledItemDelegate {
public:
    explicit TipDelegate(CTipListBox& list) : QStyledItemDelegate(&list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {m_list.viewport()->width(), m_list.ItemHeight()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QPalette& palette = m_list.palette();
        const QRect item = option.rect;
        painter->fillRect(item, palette.base());
        painter->fillRect(item, QBrush(palette.button().color(), Qt::Dense5Pattern));

        const QSize icon = m_list.iconSize();
        const QRect iconBox = m_list.IconArea().translated(0, item.top());
        painter->fillRect(iconBox, palette.button());

        const bool isTop = index.row() == m_list.TopRow();
        const QAction* command = isTop ? m_list.RunnableCommand(index.row()) : nullptr;
        const bool hot = command && m_list.HotState() != CTipListBox::Hot::Idle;
        QPoint iconAt(iconBox.left() + (iconBox.width() - icon.width()) / 2,
                      iconBox.top() + (iconBox.height() - icon.height()) / 2);
        if (command) {
            QStyleOptionFrame frame;
            frame.rect = iconBox;
            frame.palette = palette;
            frame.lineWidth = 1;
            const bool pressed = m_list.HotState() == CTipListBox::Hot::Pressed;
            frame.state = pressed ? QStyle::State_Sunken : QStyle::State_Raised;
            m_list.style()->drawPrimitive(QStyle::PE_Frame, &frame, painter, &m_list);
            if (!pressed) iconAt -= QPoint(1, 1);
        }
        TipIcon(hot).paint(painter, QRect(iconAt, icon));

        const int textLeft = iconBox.right() + kIconMargin;
        const QRect text(textLeft, item.top(), item.right() - textLeft, item.height());
        painter->setPen(palette.buttonText().color());
        painter->drawText(text, Qt::AlignVCenter | Qt::TextWordWrap, index.data(Qt::DisplayRole).toString());
    }

private:
    CTipListBox& m_list;
};

CTipListBox::CTipListBox(std::span<const TipRow> tips, TipCommandLookup lookup, QWidget* parent)
    : QListWidget(parent), m_tips(tips), m_lookup(std::move(lookup)) {
    setObjectName("tips");
    setItemDelegate(new TipDelegate(*this));
    setSelectionMode(NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUniformItemSizes(true);
    viewport()->setMouseTracking(true);
    setIconSize({24, 24});
    for (const TipRow& tip : tips) {
        auto* item = new QListWidgetItem(QText(tip.text), this);
        item->setData(kCommandRole, static_cast<int>(tip.command));
        item->setToolTip(PlainToolTip(item->text()));
    }
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &CTipListBox::WrapAround);
    Measure();
}

void CTipListBox::Measure() {
    const int twoLines = fontMetrics().lineSpacing() * 2;
    m_itemHeight = std::max(twoLines, iconSize().height() + kIconMargin) + 4;
    setFixedHeight(m_itemHeight + 2 * frameWidth());
    doItemsLayout();
}

void CTipListBox::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Measure();
}

QRect CTipListBox::IconArea() const {
    const QSize icon = iconSize();
    const int top = std::max(0, (m_itemHeight - icon.height()) / 2);
    return {kIconLeft - 2, top - 2, icon.width() + 5, icon.height() + 4};
}

int CTipListBox::TopRow() const {
    return verticalScrollBar()->value();
}

void CTipListBox::SetTopRow(int row) {
    verticalScrollBar()->setValue(row);
    viewport()->update();
}

QAction* CTipListBox::RunnableCommand(int row) const {
    if (row < 0 || row >= count() || !m_lookup) return nullptr;
    const auto command = static_cast<TipCommand>(item(row)->data(kCommandRole).toInt());
    if (command == TipCommand::None) return nullptr;
    QAction* action = m_lookup(command);
    return action && action->isEnabled() && action->isVisible() && !action->isChecked() ? action : nullptr;
}

/// The scroll bar's arrows go from the last tip to the first and back.
void CTipListBox::WrapAround(int action) {
    QScrollBar& bar = *verticalScrollBar();
    if (action == QAbstractSlider::SliderSingleStepSub && bar.value() == bar.minimum()) {
        bar.setSliderPosition(bar.maximum());
    } else if (action == QAbstractSlider::SliderSingleStepAdd && bar.value() == bar.maximum()) {
        bar.setSliderPosition(bar.minimum());
    }
}

void CTipListBox::TrackPointer(QPoint point, bool pressed) {
    const QRect area = IconArea();
    const bool over = viewport()->rect().contains(point) && point.x() >= area.left() && point.x() <= area.right();
    const Hot hot = !over ? Hot::Idle : pressed ? Hot::Pressed : Hot::Over;
    if (std::exchange(m_hot, hot) != hot) viewport()->update();
}

void CTipListBox::mouseMoveEvent(QMouseEvent* event) {
    TrackPointer(event->position().toPoint(), event->buttons() & Qt::LeftButton);
}

void CTipListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) TrackPointer(event->position().toPoint(), true);
}

void CTipListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void CTipListBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool wasPressed = m_hot == Hot::Pressed;
    TrackPointer(event->position().toPoint(), false);
    QPointer<QAction> command = RunnableCommand(TopRow());
    // After the click has ended: the command may open a dialog.
    if (wasPressed && m_hot == Hot::Over && command) {
        QTimer::singleShot(0, this, [command] {
            if (command) command->trigger();
        });
    }
}

void CTipListBox::leaveEvent(QEvent* event) {
    QListWidget::leaveEvent(event);
    if (std::exchange(m_hot, Hot::Idle) != Hot::Idle) viewport()->update();
}

CTipBar::CTipBar(std::span<const TipRow> tips, TipCommandLookup lookup, QWidget* parent)
    : QToolBar("Usage Assistant", parent), m_tips(new CTipListBox(tips, std::move(lookup))) {
    setObjectName("tipBar");
    setMovable(false);
    setFloatable(false);
    setContentsMargins(6, 2, 6, 2);
    addWidget(m_tips);
    m_tips->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CTipBar::ShowRandomTip() {
    if (m_tips->count() > 0) m_tips->SetTopRow(static_cast<int>(QRandomGenerator::global()->bounded(m_tips->count())));
}

void CTipBar::showEvent(QShowEvent* event) {
    QToolBar::showEvent(event);
    if (!m_timer) m_timer = startTimer(kTipInterval);
}

void CTipBar::hideEvent(QHideEvent* event) {
    QToolBar::hideEvent(event);
    if (m_timer) killTimer(std::exchange(m_timer, 0));
}

void CTipBar::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer) ShowRandomTip();
}

}  // namespace ql
