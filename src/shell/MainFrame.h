// The main window: the log-on gate, the panes behind it, and the end of the program.
#pragma once

#include <QMainWindow>
#include <functional>

#include "app/ConsoleRequests.h"
#include "controls/Pane.h"
#include "core/Options.h"
#include "shell/ThreadMessages.h"

class QStackedWidget;

namespace ql {

class CKTAApp;
class FrameCommands;
class NoticeInbox;
class PaneArea;
class TracingControl;

class CMainFrame final : public QMainWindow, public FrameServices, private ConsoleWindow {
    Q_OBJECT

public:
    CMainFrame(CKTAApp& app, NoticeInbox& inbox);
    ~CMainFrame() override;

    /// Shows the window as it was left, starts tracing where that is automatic, and asks who is there.
    void Open();
    /// After Closed, once no dialog is open any more. False after a fatal failure, or when the data was not saved.
    bool ShutDown();

    void LogOn();
    void LogOffUser() override;
    /// Without `ask`, as when the users tab comes or goes, the stations are kept and nothing is asked.
    void ClearWorkspace(bool ask = true);
    void OpenWorkspace();
    void SaveWorkspace();
    void NewWorkspace();
    /// The Switch Workspace dialog, which may ask for the switch at once.
    void SetUpSwitch();
    /// Picks an update program, checks and runs it, and tells what it did.
    void RunUpdate();
    /// The scheduled switch; it waits until no dialog is open.
    void OnSwitchWorkspace();
    /// The pages that the mask names; what they changed is put in force afterwards.
    void RunOptionsSheet(uint16_t pageMask);

    /// Null while nobody is logged on: the panes do not exist then.
    PaneArea* Panes() const { return m_panes; }
    TracingControl& Control() const { return *m_tracing; }

    void EditRule(EventId event) override;
    void EditSpecialAction(QWidget* owner, int specId) override;
    void ApplyRules() override;
    void SetStatusText(const QString& text) override;

signals:
    void Closed();

private:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    QMenu* createPopupMenu() override { return nullptr; }

    void RestoreGeometry();
    void SaveLayout();
    /// Remembers the panes and the window as they are now, so that panes made anew keep their shares of the window.
    void KeepPaneLayout();
    /// Notes the window's place and the panes' shares in the layout, without storing it.
    void NoteLayout(const QRect& window);
    void OnOpened();
    void OnUserLogin();
    /// False when the console ended the question: the log-on is then abandoned.
    bool CheckCompactData();
    void ShowPanes();
    void DropPanes();
    bool ConfirmClose();
    /// Runs a change of folder with the panes closed, and shows the new workspace.
    void ChangeWorkspace(const QString& label, const std::function<void()>& change);

    void ServeNotices();
    void Serve(const Notice& notice);
    void ShowThreadMessage(const notice::MessageBox& message);
    void ComeForward();

    void OnConsoleRequest(const notice::ConsoleRequest& request);
    /// Ends the dialogs and menus that are open; true when there was one, or long work runs. Then `retry` comes
    /// `patienceMs` after their callers could return, or after the user closed a dialog that would not close.
    bool CloseDialogs(int patienceMs, const std::function<void()>& retry);
    void CompleteLogOn() override;
    void Minimize() override { showMinimized(); }
    void EndUserSession() override;

    CKTAApp& m_app;
    NoticeInbox& m_inbox;
    WindowLayout m_layout;
    ThreadMessages m_messages{this};
    QStackedWidget* const m_pages;
    TracingControl* const m_tracing;
    PaneArea* m_panes = nullptr;
    FrameCommands* m_commands;
    bool m_failed = false;
    bool m_closedByUser = false;
    QDialog* m_logOnDialog = nullptr;
    bool m_dialogsClosedByConsole = false;
};

}  // namespace ql
