// The frame's side of the workspace operations: it asks, chooses the folder and shows progress.
#include <QApplication>
#include <QStatusBar>

#include "app/KTAApp.h"
#include "controls/FolderBrowser.h"
#include "controls/LongWork.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/Trace.h"
#include "core/strings/Frame.h"
#include "core/strings/Workspace.h"
#include "shell/FrameCommands.h"
#include "shell/MainFrame.h"
#include "shell/PaneArea.h"
#include "shell/SwitchWorkspaceDlg.h"

namespace ql {
namespace {

constexpr auto kAlreadyAsked = [](const std::string&) { return true; };
constexpr int kPopupPatienceMs = 500;

Path StartFolder(CKTAApp& app) {
    return app.Data().workspace.Folder().parent_path();
}

/// The question of a workspace that the target holds, asked on this thread; false keeps it.
bool MayReplace(QWidget* owner, const Path& target) {
    return !HoldsWorkspace(target) ||
           Confirm(owner, QString::fromStdString(
                              Format("The folder %s already holds a workspace.\nIts sessions, rules and lists will be "
                                     "replaced. Go on?",
                                     target)));
}

}  // namespace

void CMainFrame::OpenWorkspace() {
    if (!m_app.IsViewing() && m_app.GetTracing().State() != TracingState::Stopped &&
        !Confirm(this, QText(Str::StartViewer))) {
        return;
    }
    const std::optional<Path> folder =
        BrowseForFolder(this, QText(Str::OpenWorkspaceTitle), StartFolder(m_app), FolderUse::Read);
    if (!folder) return;
    if (!m_app.IsViewing()) {
        ReportingErrors(this, [&] { m_app.Workspaces().OpenWorkspace(*folder); });
        return;
    }
    ChangeWorkspace("Opening the workspace...", [&] { m_app.Workspaces().OpenWorkspace(*folder); });
}

void CMainFrame::SaveWorkspace() {
    if (m_app.GetTracing().State() == TracingState::Active && !Confirm(this, QText(Str::SaveSuspendsTracing))) return;
    const std::optional<Path> folder =
        BrowseForFolder(this, QText(Str::SaveWorkspaceTitle), StartFolder(m_app), FolderUse::Write);
    if (!folder || !MayReplace(this, *folder)) return;
    statusBar()->showMessage(QText(Str::SavingWorkspace));
    const bool saved = ReportingErrors(this, [&] {
        RunLongWork(this, QText(Str::CopyingWorkspace), [&](const Relabel& relabel) {
            int shown = -1;
            m_app.Workspaces().SaveWorkspace(*folder, kAlreadyAsked, [&](double done) {
                const int percent = static_cast<int>(done * 100);
                if (std::exchange(shown, percent) != percent)
                    relabel(QString("%1 %2%").arg(QText(Str::CopyingWorkspace)).arg(percent));
            });
        });
    });
    statusBar()->clearMessage();
    if (saved) SetStatusText(QString::fromStdString(Format("The workspace has been saved to %s.", *folder)));
}

void CMainFrame::NewWorkspace() {
    if (m_app.GetTracing().State() == TracingState::Active && !Confirm(this, QText(Str::SaveSuspendsTracing))) return;
    const std::optional<Path> folder =
        BrowseForFolder(this, QText(Str::NewWorkspaceTitle), StartFolder(m_app), FolderUse::Write);
    if (!folder || !MayReplace(this, *folder)) return;
    ChangeWorkspace(QText(Str::ClosingDatabase), [&] { m_app.Workspaces().NewWorkspace(*folder, kAlreadyAsked); });
}

void CMainFrame::SetUpSwitch() {
    CSwitchWorkspaceDlg dialog(m_app.Workspaces(), m_app.Data().workspace.Folder(), this);
    if (dialog.exec() == CSwitchWorkspaceDlg::kSwitchNow) OnSwitchWorkspace();
}

void CMainFrame::OnSwitchWorkspace() {
    // The switch waits until every dialog is closed, and closes them.
    if (CloseDialogs(kPopupPatienceMs, [this] { OnSwitchWorkspace(); })) return;
    ComeForward();
    ChangeWorkspace(QText(Str::ClosingDatabase), [&] { m_app.Workspaces().SwitchWorkspace(); });
}

void CMainFrame::ChangeWorkspace(const QString& label, const std::function<void()>& change) {
    m_messages.CloseAll();
    const bool hadPanes = m_panes != nullptr;
    KeepPaneLayout();
    DropPanes();
    statusBar()->showMessage(label);
    ReportingErrors(this, [&] { RunLongWork(this, label, change); });
    statusBar()->clearMessage();
    // The rules of the folder now in use decide what the user may see, and whether the user may stay.
    const std::string user = m_app.User().Name();
    if (!m_app.User().CheckAgainstRules()) {
        TraceWrite("%s is not a user of the workspace %s and is logged off.\r\n", user,
                   m_app.Data().workspace.Folder());
        ShowError(this, QText(Str::UserNotRegistered, user));
        LogOffUser();
    } else if (hadPanes) {
        ShowPanes();
    }
    setWindowTitle(DisplayLine(m_app.Title()));
    m_commands->Update();
}

}  // namespace ql
