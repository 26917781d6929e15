// The Usage Assistant: a bar below the tool bar that shows one usage tip at a time, another one every 30 seconds, and
// runs the command that a tip speaks of when its icon is clicked.
#pragma once

#include <QListWidget>
#include <QToolBar>
#include <functional>
#include <span>

#include "core/Strings.h"

namespace ql {

/// The frame's commands that tips speak of, by their menu numbers.
enum class TipCommand : uint16_t {
    None = 0,
    MonitorRules = 32797,
    Options = 32822,
    UserPassword = 32827,
    ContextMenuButtons = 32835,
    StartReporter = 32836,
    DisplayLoggedEvents = 32839,
    Query = 32848,
    OpenWorkspace = 32851,
    SwitchWorkspace = 32862,
    StartReportScheduler = 32886,
    UrlRules = 32900,
    CustomizeUrlList = 32905,
    ActiveContentRules = 32943,
    ConnectToSite = 32819,
    DefineUrlBlocker = 32879,
};

struct TipRow {
    StringEntry text;
    TipCommand command;
};

/// Every tip, in the order of the list.
std::span<const TipRow> TipTable();

/// The frame's action of a command; null where the frame has none.
using TipCommandLookup = std::function<QAction*(TipCommand)>;

/// One tip at a time, the icon on the left and two lines of text beside it. Scrolling wraps around at both ends.
class CTipListBox final : public QListWidget {
    Q_OBJECT

public:
    enum class Hot { Idle, Over, Pressed };

    CTipListBox(std::span<const TipRow> tips, TipCommandLookup lookup, QWidget* parent = nullptr);

    int ItemHeight() const { return m_itemHeight; }
    /// Where the icon of the shown tip lies, in the coordinates of the viewport.
    QRect IconArea() const;
    int TopRow() const;
    void SetTopRow(int row);
    /// The command of the shown tip, when the frame can run it now.
    QAction* RunnableCommand(int row) const;
    Hot HotState() const { return m_hot; }

private:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void Measure();
    void TrackPointer(QPoint point, bool pressed);
    void WrapAround(int action);

    const std::span<const TipRow> m_tips;
    const TipCommandLookup m_lookup;
    int m_itemHeight = 0;
    Hot m_hot = Hot::Idle;
};

class CTipBar final : public QToolBar {
    Q_OBJECT

public:
    CTipBar(std::span<const TipRow> tips, TipCommandLookup lookup, QWidget* parent = nullptr);

    CTipListBox& Tips() const { return *m_tips; }
    /// What the timer does.
    void ShowRandomTip();

private:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

    CTipListBox* const m_tips;
    int m_timer = 0;
};

}  // namespace ql
