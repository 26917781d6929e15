#include "shell/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindowStateChangeEvent>
#include <cstdio>

#include "controls/CommandSet.h"
#include "controls/LongWork.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/Trace.h"
#include "core/strings/Frame.h"
#include "dialogs/LoginDlg.h"
#include "dialogs/Questions.h"
#include "dialogs/options/OptionsSheet.h"
#include "editor/RulesDll.h"
#include "shell/FrameCommands.h"
#include "shell/Layout.h"
#include "shell/LoginPage.h"
#include "shell/NoticeInbox.h"
#include "shell/PaneArea.h"
#include "shell/TracingControl.h"

namespace ql {
namespace {

constexpr int kStatusMilliseconds = 8000;
constexpr size_t kCompactAbove = 9999;
constexpr const char* kNotSaved = "The data could not be saved; the trace log says why.";
constexpr QSize kSmallestFrame{640, 420};
/// How long a request of the console gives the dialogs that it closed to be gone.
constexpr int kDialogPatienceMs = 50;

/// What closing the menus and modal dialogs left.
struct Closing {
    bool any = false;          ///< one was open
    QDialog* stays = nullptr;  ///< a dialog that would not close
};

Closing CloseMenusAndDialogs() {
    Closing closing;
    if (QWidget* menu = QApplication::activePopupWidget()) {
        menu->close();
        closing.any = true;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (!dialog || !dialog->isVisible() || !dialog->isModal()) continue;
        dialog->reject();
        closing.any = true;
        if (dialog->isVisible() && !closing.stays) closing.stays = dialog;
    }
    return closing;
}

WindowLayout ReadLayout(const Options& options) {
    const QSize screen = QApplication::primaryScreen()->availableSize();
    return options.GetWindowLayout(screen.width(), screen.height());
}

/// Screens come and go between runs.
QRect Clamped(QRect window, const QRect& screen) {
    window.setSize(window.size().expandedTo(kSmallestFrame).boundedTo(screen.size()));
    window.moveTo(std::clamp(window.x(), screen.x(), screen.x() + screen.width() - window.width()),
                  std::clamp(window.y(), screen.y(), screen.y() + screen.height() - window.height()));
    return window;
}

}  // namespace

CMainFrame::CMainFrame(CKTAApp& app, NoticeInbox& inbox)
    : m_app(app),
      m_inbox(inbox),
      m_layout(ReadLayout(app.GetOptions())),
      m_pages(new QStackedWidget),
      m_tracing(new TracingControl(app)) {
    setWindowTitle(DisplayLine(app.Title()));
    setMinimumSize(kSmallestFrame);
    setCentralWidget(m_pages);
    statusBar()->addPermanentWidget(m_tracing);
    statusBar()->setSizeGripEnabled(false);
    m_commands = new FrameCommands(app, *this);
    m_pages->addWidget(new LoginPage(m_commands->LogOnAction()));

    m_commands->ToolBar()->setVisible(m_layout.values[layout::ToolBar] != 0);
    m_commands->ShowTips(m_layout.values[layout::TipBar] != 0);
    statusBar()->setVisible(m_layout.values[layout::StatusBar] != 0);
    connect(&inbox, &NoticeInbox::Arrived, this, &CMainFrame::ServeNotices, Qt::QueuedConnection);
}

CMainFrame::~CMainFrame() {
    DropPanes();
}

void CMainFrame::Open() {
    RestoreGeometry();
    if (m_app.User().HasAccess()) ShowPanes();
    show();
    QMetaObject::invokeMethod(this, &CMainFrame::OnOpened, Qt::QueuedConnection);
}

void CMainFrame::OnOpened() {
    ServeNotices();
    const CommandLine& line = m_app.GetCommandLine();
    if (!m_app.IsViewing() && (m_app.GetOptions().autostart || line.automatic || line.test)) m_tracing->StartTracing();
    if (m_app.User().State() == LoginState::LoggedOn && !CheckCompactData()) return LogOffUser();
    if (!m_app.User().HasAccess() && !line.test) LogOn();
}

void CMainFrame::RestoreGeometry() {
    const QRect stored(QPoint(m_layout.left, m_layout.top), QPoint(m_layout.right - 1, m_layout.bottom - 1));
    const QScreen* screen = QApplication::screenAt(stored.center());
    const QRect available = (screen ? screen : QApplication::primaryScreen())->availableGeometry();
    const QRect window = Clamped(stored, available);
    if (window != available) return setGeometry(window);
    // The size that it returns to must leave room for its title bar.
    const QSize margin = available.size() / 12;
    setGeometry(available.adjusted(margin.width(), margin.height(), -margin.width(), -margin.height()));
    setWindowState(Qt::WindowMaximized);
}

void CMainFrame::SaveLayout() {
    NoteLayout(isMaximized() ? screen()->availableGeometry() : geometry());
    m_layout.values[layout::ToolBar] = !m_commands->ToolBar()->isHidden();
    m_layout.values[layout::TipBar] = m_commands->TipsWanted();
    m_layout.values[layout::StatusBar] = !statusBar()->isHidden();
    m_app.GetOptions().SetWindowLayout(m_layout);
}

void CMainFrame::KeepPaneLayout() {
    if (m_panes) NoteLayout(geometry());
}

void CMainFrame::NoteLayout(const QRect& window) {
    m_layout.left = window.x();
    m_layout.top = window.y();
    m_layout.right = window.x() + window.width();
    m_layout.bottom = window.y() + window.height();
    if (m_panes) m_panes->StoreLayout(m_layout);
    m_layout.stored = true;
}

void CMainFrame::LogOn() {
    CLoginDlg dialog(m_app, this);
    m_logOnDialog = &dialog;
    auto* page = dynamic_cast<LoginPage*>(m_pages->currentWidget());
    const int answer = page && page->isVisible() ? page->Ask(dialog) : dialog.exec();
    m_logOnDialog = nullptr;
    if (answer == QDialog::Accepted) OnUserLogin();
}

void CMainFrame::OnUserLogin() {
    if (!CheckCompactData()) return LogOffUser();
    if (m_app.User().HasAccess() && !m_panes) ShowPanes();
}

bool CMainFrame::CheckCompactData() {
    WorkspaceData& data = m_app.Data();
    const size_t alerts = data.alerts.Count();
    const size_t violations = data.violations.Count();
    if (!m_app.User().IsAdministrator() || std::max(alerts, violations) <= kCompactAbove) return true;
    m_dialogsClosedByConsole = false;
    if (const std::optional<int> days = AskCompactData(alerts, violations, this)) {
        data.alerts.DeleteOlderThan(*days);
        data.violations.DeleteOlderThan(*days);
    }
    // A lock or a forced log-off from the console that ends the question abandons the log-on.
    return !m_dialogsClosedByConsole;
}

void CMainFrame::LogOffUser() {
    SaveLayout();
    DropPanes();
    m_messages.CloseAll();
    statusBar()->clearMessage();
    m_app.User().LogOff();
    m_commands->Update();
    m_pages->currentWidget()->setFocus();
}

void CMainFrame::ShowPanes() {
    m_panes = new PaneArea(m_app, *this, m_layout, m_pages);
    m_pages->setCurrentIndex(m_pages->addWidget(m_panes));
    m_panes->FocusTrees();
    m_commands->Update();
}

void CMainFrame::DropPanes() {
    if (m_panes) m_panes->Tell(&Pane::OnClearing);
    delete std::exchange(m_panes, nullptr);
}

void CMainFrame::ClearWorkspace(bool ask) {
    WorkspaceData& data = m_app.Data();
    const bool nothingToLose = data.clients.Count() == 0 && data.servers.Count() == 0 && !data.HasDataToKeep();
    const std::optional<ClearScope> scope = nothingToLose || !ask ? ClearScope::KeepStations : AskClearData(this);
    if (!scope) return;
    m_panes->Tell(&Pane::OnClearing);
    ReportingErrors(this, [&] {
        RunLongWork(this, QText(Str::PreparingToClear), [&](const Relabel& relabel) {
            m_app.ClearWorkspace(*scope, [&] { relabel(QText(Str::ClearingWorkspace)); });
        });
    });
    m_panes->Tell(&Pane::OnCleared);
}

void CMainFrame::RunOptionsSheet(uint16_t pageMask) {
    ql::RunOptionsSheet(m_app, pageMask, this,
                        {.beforeClear = [this] { m_panes->Tell(&Pane::OnClearing); },
                         .afterWork =
                             [this](bool cleared) {
                                 if (cleared) m_panes->Tell(&Pane::OnCleared);
                                 m_panes->RefreshTreePane();
                             }});
}

void CMainFrame::EditRule(EventId event) {
    if (CRulesDll(m_app).RulesShowRuleById(event, this) == EditResult::Changed) ApplyRules();
}

void CMainFrame::EditSpecialAction(QWidget* owner, int specId) {
    if (CRulesDll(m_app).RulesShowSpecAlert(owner, specId) != EditResult::Changed) return;
    if (!m_app.GetEngine().rules.ReloadAction(specId)) ShowError(owner, "The changed action could not be loaded.");
}

void CMainFrame::ApplyRules() {
    m_app.Console().NotifyConsole(ConsoleNotice::RulesReapplied);
    if (m_tracing->ApplyRules()) SetStatusText("The changed rules are in force.");
    // Renamed, added or deleted rules change the labels and the order of those pages, also after a failed start.
    if (m_panes) m_panes->RefreshTreePane();
}

void CMainFrame::SetStatusText(const QString& text) {
    statusBar()->showMessage(text, kStatusMilliseconds);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    event->setAccepted(m_failed || ConfirmClose());
    if (!event->isAccepted()) return;
    m_closedByUser = true;
    emit Closed();
}

bool CMainFrame::ConfirmClose() {
    if (!m_app.User().HasAccess()) {
        LogOn();
        if (!m_app.User().HasAccess()) return false;
    }
    if (!CheckUserRights(m_app.User(), WindowKind::MainFrame, Command::Close, this)) return false;
    if (!m_app.GetCommandLine().automatic || m_app.IsViewing()) return Confirm(this, QText(Str::CloseQuestion));

    const std::optional<ServiceEnd> choice = AskTerminateService(this);
    if (choice == ServiceEnd::LogOff) {
        if (m_app.User().State() == LoginState::LoggedOn) LogOffUser();
        showMinimized();
    }
    return choice == ServiceEnd::Terminate;
}

bool CMainFrame::ShutDown() {
    m_inbox.disconnect(this);
    SaveLayout();
    hide();
    DropPanes();
    m_messages.CloseAll();

    bool saved = false;
    RunLongWork(nullptr, QText(Str::PreparingToClose), [&] { saved = m_app.ExitInstance(); });
    if (!saved) {
        std::fprintf(stderr, "%s\n", kNotSaved);
        if (m_closedByUser) ShowError(nullptr, kNotSaved);
    }
    return saved && !m_failed;
}

void CMainFrame::ServeNotices() {
    for (const Notice& notice : m_inbox.TakeAll()) Serve(notice);
}

void CMainFrame::Serve(const Notice& notice) {
    if (const auto* message = get_if<notice::MessageBox>(&notice)) {
        ShowThreadMessage(*message);
    } else if (holds_alternative<notice::CloseRequested>(notice)) {
        emit Closed();
    } else if (holds_alternative<notice::Activate>(notice)) {
        ComeForward();
    } else if (holds_alternative<notice::Beep>(notice)) {
        QApplication::beep();
    } else if (holds_alternative<notice::WorkspaceSwitchDue>(notice)) {
        OnSwitchWorkspace();
    } else if (const auto* request = get_if<notice::ConsoleRequest>(&notice)) {
        OnConsoleRequest(*request);
    } else if (holds_alternative<notice::CaptureEnded>(notice)) {
        SetStatusText("The capture has been read to its end.");
    } else if (m_panes) {
        m_panes->Tell([&](Pane& pane) { pane.OnNotice(notice); });
    }
}

void CMainFrame::ShowThreadMessage(const notice::MessageBox& message) {
    const QMessageBox* box = message.always || m_app.User().HasAccess() ? m_messages.Show(message) : nullptr;
    if (!message.fatal || std::exchange(m_failed, true)) return;

    std::fprintf(stderr, "%s\n", message.text.c_str());
    if (!box) return emit Closed();
    connect(box, &QDialog::finished, this, &CMainFrame::Closed);
    m_tracing->StopTracing();
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if ((change->oldState() & Qt::WindowMinimized) && !isMinimized()) m_app.FromConsole().UserSessionResumed();
}

void CMainFrame::OnConsoleRequest(const notice::ConsoleRequest& request) {
    const auto code = static_cast<ActivationCode>(request.code);
    // Whatever opened a dialog may use the panes once it ends, so the user's data goes only after its caller has
    // returned.
    if (code != ActivationCode::ConsoleLogOn &&
        CloseDialogs(kDialogPatienceMs, [this, request] { OnConsoleRequest(request); })) {
        m_dialogsClosedByConsole = true;
        return;
    }
    m_app.FromConsole().Serve(code, request.name, *this);
}

bool CMainFrame::CloseDialogs(int patienceMs, const std::function<void()>& retry) {
    // Long work cannot be abandoned; its caller goes on when it ends.
    const Closing closing = IsLongWorkRunning() ? Closing{.any = true} : CloseMenusAndDialogs();
    if (!closing.any) return false;
    const auto later = [this, patienceMs, retry] { QTimer::singleShot(patienceMs, this, retry); };
    if (!closing.stays) {
        later();
        return true;
    }
    TraceWrite("The dialog \"%s\" stays open; what waits for it goes on once it is closed.\r\n",
               closing.stays->windowTitle().toStdString());
    connect(closing.stays, &QDialog::finished, this, later, Qt::SingleShotConnection);
    return true;
}

void CMainFrame::CompleteLogOn() {
    ComeForward();
    if (!m_logOnDialog) return OnUserLogin();
    // As when the user restores the window: the open log-on dialog ends, and the log-on is completed once it has.
    m_logOnDialog->reject();
    QMetaObject::invokeMethod(this, &CMainFrame::OnUserLogin, Qt::QueuedConnection);
}

void CMainFrame::EndUserSession() {
    m_messages.CloseAll();
    showMinimized();
}

void CMainFrame::ComeForward() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    QWidget* front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
    front->raise();
    front->activateWindow();
}

}  // namespace ql
