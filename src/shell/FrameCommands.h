// The frame's commands, each with the right that it needs, and the menus and the tool bar made of them.
#pragma once

#include "controls/CommandSet.h"
#include "controls/Pane.h"
#include "core/Options.h"
#include "shell/PropertyView.h"

class QMenu;
class QToolBar;

namespace ql {

class CKTAApp;
class CMainFrame;
class CRulesDll;
class PaneArea;
enum class EditResult;

class FrameCommands final : public QObject {
public:
    FrameCommands(CKTAApp& app, CMainFrame& frame);

    QToolBar* ToolBar() const { return m_toolBar; }
    QAction* LogOnAction() const { return m_logOn; }

    /// Brings the texts, marks and greying up to date, as after a log-on.
    void Update();

private:
    void timerEvent(QTimerEvent* event) override;

    void AddDataMenu();
    void AddEditMenu();
    void AddViewMenu();
    void AddFunctionsMenu();
    void AddSettingsMenu();
    void FillToolBar();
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

    CKTAApp& m_app;
    CMainFrame& m_frame;
    CommandSet* const m_commands;
    QToolBar* const m_toolBar;
    bool m_blink = false;

    QAction *m_startPause, *m_clear, *m_save, *m_logOn, *m_logOff;
    QAction *m_copy, *m_find, *m_refresh;
    QAction *m_logged, *m_blocked, *m_alerts, *m_violations;
    QAction* m_rules;
};

}  // namespace ql
