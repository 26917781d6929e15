// The frame's commands, each with the right that it needs, and the menus and the tool bar made of them.
#pragma once

#include <map>

#include "controls/CommandSet.h"
#include "controls/Pane.h"
#include "core/Options.h"
#include "shell/PropertyView.h"
#include "shell/TipBar.h"

class QMenu;
class QToolBar;

namespace ql {

class CKTAApp;
class CMainFrame;
class ContentChild;
class CRulesDll;
class PaneArea;
enum class EditResult;

class FrameCommands final : public QObject {
public:
    FrameCommands(CKTAApp& app, CMainFrame& frame);

    QToolBar* ToolBar() const { return m_toolBar; }
    /// The user's choice; the bar is shown only while someone is logged on.
    bool TipsWanted() const { return m_tipsWanted; }
    void ShowTips(bool wanted);
    QAction* LogOnAction() const { return m_logOn; }

    /// Brings the texts, marks and greying up to date, as after a log-on.
    void Update();

    /// For the window that is active: the frame's contents, or the page of the dialog or list.
    void Help();

private:
    void timerEvent(QTimerEvent* event) override;
    /// F1 in any window of ours, also where a modal dialog keeps the frame's shortcut from working.
    bool eventFilter(QObject* watched, QEvent* event) override;

    void AddDataMenu();
    void AddEditMenu();
    void AddViewMenu();
    void AddFunctionsMenu();
    void AddSettingsMenu();
    void AddHelpMenu();
    QMenu* AddZoomMenu();
    void FillToolBar();
    /// The Automatic and the Manual button, of which only the one that changes the mode is shown.
    void AddRefreshButtons();
    void ShowRefreshButtons();
    /// The Logged and the Blocked button, of which only the one that shows the other side of the trees is shown.
    void AddSideButtons();
    void ShowSideButtons();
    /// Notes it as the command of the tips that speak of it.
    QAction* TipCommandIs(TipCommand command, QAction* action);
    QMenu* AddMenu(const QString& title, const QList<QAction*>& actions);

    /// The commands exist for the panes' sake, so none works without them.
    QAction* Add(CommandSpec spec);
    QAction* AddEdit(EditCommand command, CommandSpec spec);
    QAction* AddRefreshMode(bool automatic, CommandSpec spec);
    QAction* AddBarToggle(QWidget* bar, CommandSpec spec);
    QAction* AddSide(Side side, CommandSpec spec);
    QAction* AddRulesEditor(EditResult (CRulesDll::*show)(QWidget*), CommandSpec spec);
    QAction* AddGameBlocker(Options::Flag& blocked, CommandSpec spec);

    PaneArea& Panes() const;
    bool IsLive() const;
    void ChooseFont();
    void Save();
    std::optional<Path> ChooseDatabase(const QString& title, const QString& name);
    /// True once the snapshot is written; a failure is said.
    bool TakeSnapshot();
    void StartReporter();
    void StartReportScheduler();
    void DefineWorkstationUsers();
    void CopyStatistics();
    /// The content pane's view that shows a page, which Font then sizes; null when none.
    ContentChild* PageView() const;
    void OnSettingsMenu();

    CKTAApp& m_app;
    CMainFrame& m_frame;
    CommandSet* const m_commands;
    QToolBar* const m_toolBar;
    CTipBar* const m_tipBar;
    std::map<TipCommand, QAction*> m_tipCommands;
    bool m_tipsWanted = true;
    bool m_blink = false;

    QAction *m_startPause, *m_clear, *m_save, *m_logOn, *m_logOff;
    QAction *m_copy, *m_find, *m_refresh, *m_automatic, *m_manual;
    QAction *m_autoButton = nullptr, *m_manualButton = nullptr;
    QAction *m_loggedButton = nullptr, *m_blockedButton = nullptr;
    QAction *m_usageAssistant, *m_help, *m_font, *m_zoom;
    QAction *m_logged, *m_blocked, *m_alerts, *m_violations;
    QAction* m_rules;
};

}  // namespace ql
