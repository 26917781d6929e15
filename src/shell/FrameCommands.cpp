#include "shell/FrameCommands.h"

#include <QActionGroup>
#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "app/KTAApp.h"
#include "controls/Help.h"
#include "controls/LongWork.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "core/strings/Frame.h"
#include "dialogs/AgentDialogs.h"
#include "dialogs/CustomizeUrlListDlg.h"
#include "dialogs/DeleteLogsSheet.h"
#include "dialogs/EmailNotifyDlg.h"
#include "dialogs/NTAccountDlg.h"
#include "dialogs/OptionDialogs.h"
#include "dialogs/OutBoxDlg.h"
#include "dialogs/PasswordDlg.h"
#include "dialogs/ReportDialogs.h"
#include "dialogs/VirusListWnd.h"
#include "dialogs/options/OptionsSheet.h"
#include "editor/RulesDll.h"
#include "shell/Greeting.h"
#include "shell/MainFrame.h"
#include "shell/PaneArea.h"
#include "shell/TracingControl.h"
#include "stats/InternalStatView.h"
#include "stats/SplPropSheet.h"
#include "stats/findings/AlertView.h"
#include "stats/findings/SecViolView.h"
#include "stats/findings/SecurityPage.h"
#include "views/content/ContentKinds.h"
#include "views/content/TextView.h"

namespace ql {
namespace {

constexpr QAction* kSeparator = nullptr;
/// How long the icon of unseen alerts or violations keeps each of its two tones.
constexpr Duration kBlink = 700ms;

/// Draws them as radio buttons.
void MakeExclusive(QAction* first, QAction* second) {
    auto* group = new QActionGroup(first->parent());
    group->addAction(first);
    group->addAction(second);
}

}  // namespace

FrameCommands::FrameCommands(CKTAApp& app, CMainFrame& frame)
    : QObject(&frame),
      m_app(app),
      m_frame(frame),
      m_commands(new CommandSet(app.User(), WindowKind::MainFrame, &frame)),
      m_toolBar(frame.addToolBar("Toolbar")),
      m_tipBar(new CTipBar(
          TipTable(),
          [this](TipCommand command) {
              const auto found = m_tipCommands.find(command);
              return found == m_tipCommands.end() ? nullptr : found->second;
          },
          &frame)) {
    m_frame.addToolBarBreak();
    m_frame.addToolBar(m_tipBar);
    AddDataMenu();
    AddEditMenu();
    AddViewMenu();
    AddFunctionsMenu();
    AddSettingsMenu();
    AddHelpMenu();
    FillToolBar();
    Update();
    startTimer(kBlink);
    qApp->installEventFilter(this);
}

void FrameCommands::AddHelpMenu() {
    m_help = Add({.text = "&Help",
                  .icon = "question",
                  .shortcut = Qt::Key_F1,
                  .tip = "Open the help about the window in front",
                  .run = [this] { Help(); }});
    AddMenu("&Help", {m_help, kSeparator,
                      Add({.text = "&Virus List",
                           .icon = "virus",
                           .tip = "List the viruses that the virus engine can detect",
                           .run = [this] { RunVirusList(m_app, &m_frame); }}),
                      Add({.text = "&About Quenderlane-3...",
                           .icon = "quenderlane",
                           .tip = "Show the version of the program",
                           .run = [this] { RunAboutBox(&m_frame); }})});
}

void FrameCommands::Help() {
    QWidget* front = QApplication::activeModalWidget();
    if (!front) front = QApplication::activeWindow();
    if (!front || front == &m_frame) return ShowHelp(kHelpContents, &m_frame);
    const QWidget* focus = QApplication::focusWidget();
    ShowHelp(HelpContextOf(focus && focus->window() == front ? focus : front), front);
}

bool FrameCommands::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    Help();
    return true;
}

void FrameCommands::AddDataMenu() {
    m_clear = Add({.text = "&Clear",
                   .right = Command::Clear,
                   .icon = "clear",
                   .shortcut = Qt::CTRL | Qt::Key_N,
                   .tip = "Delete the logged sessions of this workspace",
                   .run = [this] { m_frame.ClearWorkspace(); },
                   .enabled = [this] { return IsLive(); }});
    m_save = Add({.text = "&Save",
                  .right = Command::Save,
                  .icon = "save",
                  .shortcut = Qt::CTRL | Qt::Key_S,
                  .tip = "Save the trees, tables and lists now",
                  .run = [this] { Save(); },
                  .enabled = [this] { return IsLive(); }});
    m_startPause = Add({.right = Command::Pause,
                        .shortcut = Qt::CTRL | Qt::Key_U,
                        .tip = "Start, pause or resume the tracing",
                        .run = [this] { m_frame.Control().OnStartPause(); },
                        .enabled = [this] { return IsLive(); }});
    m_startPause->setToolTip({});
    m_startPause->setVisible(IsLive());
    m_frame.Control().Drive(m_startPause);

    m_logOn = new QAction(Icon("key"), QText(Str::LoginCommand), this);
    connect(m_logOn, &QAction::triggered, &m_frame, &CMainFrame::LogOn);
    m_logOff = Add({.icon = "log-off", .tip = "Hide all data; the tracing goes on", .run = [this] {
                        if (Confirm(&m_frame, QText(Str::LogOffQuestion))) m_frame.LogOffUser();
                    }});
    // The frame checks the right, since the window's own close button does the same.
    QAction* exit = Add({.text = "E&xit",
                         .icon = "exit",
                         .shortcut = Qt::CTRL | Qt::Key_Q,
                         .tip = "Stop the tracing, save and end the program",
                         .run = [this] { m_frame.close(); }});

    QAction* open = TipCommandIs(TipCommand::OpenWorkspace, Add({.text = "&Open Workspace...",
                                                                 .right = Command::OpenWorkspace,
                                                                 .icon = "folder",
                                                                 .tip = "View a saved workspace without changing it",
                                                                 .run = [this] { m_frame.OpenWorkspace(); }}));
    QAction* saveAs = Add({.text = "Save &Workspace...",
                           .right = Command::SaveWorkspace,
                           .tip = "Copy the whole workspace into another folder",
                           .run = [this] { m_frame.SaveWorkspace(); },
                           .enabled = [this] { return IsLive(); }});
    QAction* create = Add({.text = "N&ew Workspace...",
                           .right = Command::NewWorkspace,
                           .tip = "Go on in an empty workspace, with the same rules and stations",
                           .run = [this] { m_frame.NewWorkspace(); },
                           .enabled = [this] { return IsLive(); }});
    QAction* switchTo = TipCommandIs(TipCommand::SwitchWorkspace,
                                     Add({.text = "Switc&h Workspace...",
                                          .right = Command::SwitchWorkspace,
                                          .tip = "Schedule the switch to the secondary workspace, or switch now",
                                          .run = [this] { m_frame.SetUpSwitch(); },
                                          .enabled = [this] { return IsLive(); }}));

    QAction* deleteLogs = Add({.text = "&Delete Log Files...",
                               .right = Command::DeleteLogFiles,
                               .icon = "clear",
                               .tip = "Delete the logged sessions of chosen clients and services, by age",
                               .run = [this] { RunDeleteLogFiles(m_app, &m_frame); },
                               .enabled = [this] { return IsLive(); }});

    QAction* notify = Add({.text = "Se&nd Email Notification",
                           .right = Command::SendEmailNotification,
                           .icon = "mail",
                           .tip = "Tell the owners of monitored mail addresses that their mail is monitored",
                           .run = [this] { RunEmailNotify(m_app, &m_frame); },
                           .enabled = [this] { return IsLive() && CanSendEmailNotification(m_app); }});

    QAction* print =
        AddEdit(EditCommand::Print,
                {.text = "&Print...", .shortcut = QKeySequence::Print, .tip = "Print what the content pane shows"});
    QAction* printPreview = AddEdit(EditCommand::PrintPreview,
                                    {.text = "Print Pre&view...", .tip = "Show the pages that Print would print"});

    AddMenu("&Data", {m_clear, m_save, deleteLogs, kSeparator, open, saveAs, create, switchTo, kSeparator, m_startPause,
                      kSeparator, notify, print, printPreview, kSeparator, m_logOn, m_logOff, exit});
}

void FrameCommands::AddEditMenu() {
    m_copy = AddEdit(EditCommand::Copy, {.text = "&Copy",
                                         .icon = "copy",
                                         .shortcut = Qt::CTRL | Qt::Key_C,
                                         .tip = "Copy the selection to the clipboard"});
    m_copy->setShortcuts({Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_Insert});
    QAction* selectAll =
        AddEdit(EditCommand::SelectAll,
                {.text = "Select &All", .shortcut = Qt::CTRL | Qt::Key_A, .tip = "Select everything in the pane"});
    m_find = AddEdit(
        EditCommand::Find,
        {.text = "&Find...", .icon = "find", .shortcut = Qt::Key_F3, .tip = "Find text in the log that is shown"});
    m_find->setShortcuts({Qt::Key_F3, Qt::CTRL | Qt::Key_F});
    QAction* findInTree =
        AddEdit(EditCommand::FindInTree,
                {.text = "Find Event in &Tree...", .shortcut = Qt::Key_F4, .tip = "Search the sessions of the tree"});
    m_refresh = AddEdit(EditCommand::Refresh, {.text = "&Refresh",
                                               .icon = "refresh",
                                               .shortcut = Qt::Key_F5,
                                               .tip = "Show what the session has gained since it was read"});
    m_automatic =
        AddRefreshMode(true, {.text = "A&utomatic Refresh", .tip = "Follow the active session that is shown"});
    m_manual =
        AddRefreshMode(false, {.text = "&Manual Refresh", .tip = "Read an active session again only on Refresh"});
    MakeExclusive(m_automatic, m_manual);

    AddMenu("&Edit", {m_copy, selectAll, kSeparator, m_find, findInTree, kSeparator, m_refresh, m_automatic, m_manual});
}

void FrameCommands::AddViewMenu() {
    m_usageAssistant = Add({.text = "&Usage Assistant",
                            .icon = "info",
                            .tip = "Show a usage tip at a time below the tool bar",
                            .run = [this] { ShowTips(!m_tipsWanted); },
                            .checked = [this] { return m_tipsWanted; }});
    QMenu* menu = AddMenu("&View", {AddBarToggle(m_toolBar, {.text = "&Toolbar"}),
                                    AddBarToggle(m_frame.statusBar(), {.text = "&Status Bar"}), m_usageAssistant});
    menu->addAction(TipCommandIs(TipCommand::ContextMenuButtons,
                                 Add({.text = "&Context Menu Buttons",
                                      .tip = "Show a button for the context menu in the corner of each pane",
                                      .run = [this] { Panes().ShowCornerButtons(!Panes().HasCornerButtons()); },
                                      .checked = [this] { return m_frame.Panes() && Panes().HasCornerButtons(); }})));
    const QString splitTip = "Move the bar between the panes with the arrow keys";
    AddActions(menu->addMenu("Move S&plitter"),
               {Add({.text = "&Horizontal", .tip = splitTip, .run = [this] { Panes().MoveSplitter(Qt::Horizontal); }}),
                Add({.text = "&Vertical", .tip = splitTip, .run = [this] { Panes().MoveSplitter(Qt::Vertical); }})});

    m_logged =
        AddSide(Side::Logged,
                {.text = "Display &Logged Events", .icon = "session", .tip = "Show the sessions that were logged"});
    m_blocked =
        AddSide(Side::Blocked,
                {.text = "Display &Blocked Events", .icon = "blocked", .tip = "Show the sessions that were blocked"});
    MakeExclusive(m_logged, m_blocked);
    TipCommandIs(TipCommand::DisplayLoggedEvents, m_logged);
    m_alerts = Add({.text = "&Alert Messages...",
                    .icon = "alert",
                    .tip = "List the alerts that the rules have raised",
                    .run = [this] { Panes().Alerts().Present(); }});
    m_violations = Add({.text = "Security &Violations...",
                        .icon = "violation",
                        .tip = "List the scans, floods and other attacks that were detected",
                        .run = [this] { Panes().Violations().Present(); }});
    QAction* userView =
        Add({.text = "User&ID/Client View Options...",
             .right = Command::UserViewOptions,
             .icon = "user",
             .tip = "Choose how workstation users and the optional statistics tabs are shown",
             .run = [this] {
                 UserViewChanges changes;
                 if (!RunUserIdOptionsDlg(m_app, &m_frame, changes)) return;
                 if (changes.UsersShownOrHidden()) m_frame.ClearWorkspace(false);
                 if (changes.otherServices == ViewChange::Hidden || changes.newActivity == ViewChange::Hidden) {
                     m_app.Data().DropHiddenLists();
                 }
                 Panes().Statistics().UpdateOptionalPanes();
                 if (changes.users == ViewChange::Moved) Panes().RefreshTreePane();
                 if (changes.orderChanged) m_frame.ApplyRules();
             }});
    AddActions(menu, {kSeparator, m_logged, m_blocked, kSeparator, userView, kSeparator, m_alerts, m_violations});
    if (m_app.GetOptions().showInternalStatistics) {
        menu->addAction(Add({.text = "Show Internal Stat",
                             .icon = "statistics",
                             .tip = "Show the counters of the capture and the parsers",
                             .run = [this] { Panes().InternalStat()->Present(); }}));
    }
}

void FrameCommands::AddFunctionsMenu() {
    m_rules = AddRulesEditor(&CRulesDll::RulesShowRules, {.text = "&Monitor/Block/Alert Rules...",
                                                          .right = Command::MonitorRules,
                                                          .icon = "rules",
                                                          .tip = "Choose what is logged, blocked and alerted"});
    TipCommandIs(TipCommand::MonitorRules, m_rules);
    QMenu* menu = AddMenu(
        "&Functions",
        {m_rules,
         AddRulesEditor(&CRulesDll::RulesShowIntrudersAttempts, {.text = "&Intrusion Attempt Detection Rules...",
                                                                 .right = Command::IntrusionRules,
                                                                 .icon = "target",
                                                                 .tip = "Recognize attacks by what a session holds"}),
         TipCommandIs(TipCommand::ActiveContentRules,
                      AddRulesEditor(&CRulesDll::RulesShowActiveContent,
                                     {.text = "Malicious &Applets && ActiveX Detection Rules...",
                                      .right = Command::ActiveContentRules,
                                      .icon = "code",
                                      .tip = "Watch for active content in web pages"})),
         Add({.text = "&Suspicious Network Activity Detection Rules...",
              .right = Command::DetectionRules,
              .icon = "shield",
              .tip = "Choose which scans and floods are detected",
              .run = [this] { CSecurityPage(m_app, m_frame, &m_frame).exec(); }}),
         Add({.text = "Email &Viruses && Active Content Detection Rules...",
              .right = Command::MailContentRules,
              .icon = "virus",
              .tip = "Choose what the contents of monitored mail are checked for",
              .run =
                  [this] {
                      RunActiveContentRulesDlg(
                          m_app, [this](QWidget* owner, int specId) { m_frame.EditSpecialAction(owner, specId); },
                          &m_frame);
                  }}),
         TipCommandIs(TipCommand::UrlRules,
                      AddRulesEditor(&CRulesDll::RulesShowUrlActivities,
                                     {.text = "&URL Access Monitoring && Control Rules...",
                                      .right = Command::UrlRules,
                                      .icon = "web",
                                      .tip = "Report or block web sites by category and rating"})),
         TipCommandIs(TipCommand::CustomizeUrlList, Add({.text = "&Customize Categorized URL List...",
                                                         .right = Command::CustomizeUrlList,
                                                         .icon = "web",
                                                         .tip = "File your own sites under URL categories",
                                                         .run =
                                                             [this] {
                                                                 if (RunCustomizeUrlList(m_app, &m_frame))
                                                                     m_frame.ApplyRules();
                                                             }})),
         kSeparator});

    ReportLinks& reports = m_app.Reports();
    AddActions(
        menu->addMenu("&Reports"),
        {TipCommandIs(
             TipCommand::Query,
             Add({.text = "&Query",
                  .right = Command::Query,
                  .icon = "statistics",
                  .tip = "Open the reports on the statistics and the sessions of this moment",
                  .run = [&reports] { reports.StartQuery(); },
                  .enabled = [this, &reports] { return m_app.Data().HasDataToKeep() && !reports.IsQueryRunning(); }})),
         TipCommandIs(TipCommand::StartReporter,
                      Add({.text = "Start R&eporter",
                           .right = Command::StartReporter,
                           .tip = "Open the reports on the last snapshot and the statistics database",
                           .run = [this] { StartReporter(); }})),
         Add({.text = "&Take Snapshot",
              .right = Command::TakeSnapshot,
              .tip = "Write the whole statistics state into a database of its own",
              .run = [this] { TakeSnapshot(); },
              .enabled = [this] { return IsLive() && m_app.Data().HasDataToKeep(); }}),
         Add({.text = "&Copy Statistics",
              .right = Command::CopyStatistics,
              .tip = "Copy the statistics database",
              .run = [this] { CopyStatistics(); },
              .enabled = [this] { return IsLive(); }})});
    menu->addAction(
        TipCommandIs(TipCommand::StartReportScheduler,
                     Add({.text = "S&tart Report Scheduler",
                          .right = Command::StartReportScheduler,
                          .tip = "Write the reports into files on the chosen days, also while nobody is logged on",
                          .run = [this] { StartReportScheduler(); },
                          .enabled = [this, &reports] { return IsLive() && !reports.IsSchedulerRunning(); }})));
    Options& options = m_app.GetOptions();
    AddActions(menu->addMenu("&Block Network Games"),
               {AddGameBlocker(options.blockDoom, {.text = "&Doom", .right = Command::BlockDoom}),
                AddGameBlocker(options.blockQuake, {.text = "&Quake", .right = Command::BlockQuake})});
    const auto update = [this](QString text, Command right) {
        return Add({.text = std::move(text),
                    .right = right,
                    .tip = "Run a downloaded update program, checked against its signature",
                    .run = [this] { m_frame.RunUpdate(); },
                    .enabled = [this] { return !m_app.Update().IsRunning(); }});
    };
    AddActions(menu->addMenu("Subscri&ption Update"),
               {update("&Virus Detection Library Update...", Command::UpdateVirusLibrary),
                update("UR&L Control List Update...", Command::UpdateUrlList),
                update("Intrusion Detection &Rules Update...", Command::UpdateIntrusionRules)});
    menu->addAction(AddRulesEditor(&CRulesDll::RulesShowFilters, {.text = "&Exclude Services...",
                                                                  .right = Command::ExcludeServices,
                                                                  .icon = "filter",
                                                                  .tip = "Choose the traffic that is ignored"}));
}

std::optional<Path> FrameCommands::ChooseDatabase(const QString& title, const QString& name) {
    StatisticsFeed& statistics = m_app.Statistics();
    for (;;) {
        const QString chosen = QFileDialog::getSaveFileName(
            &m_frame, title, QString::fromStdString((statistics.StatisticsFolder() / name.toStdString()).string()),
            "Databases (*.mdb)");
        if (chosen.isEmpty()) return std::nullopt;
        const Path path = chosen.toStdString();
        if (!statistics.IsStatisticsDatabase(path)) return path;
        ShowWarning(&m_frame, QString::fromStdString(path.string()) +
                                  "\nThis file is being used by Quenderlane.\nPlease choose another file name");
    }
}

bool FrameCommands::TakeSnapshot() {
    const auto target = ChooseDatabase("Save Snapshot Database as...", "SnapShot.mdb");
    if (!target) return false;
    try {
        RunLongWork(&m_frame, "Taking a snapshot", [&] { m_app.Statistics().TakeSnapshot(*target); });
    } catch (const std::exception& error) {
        ShowError(&m_frame, DisplayText(error.what()));
        return false;
    }
    m_app.Reports().SetLastSnapshot(*target);
    return true;
}

void FrameCommands::CopyStatistics() {
    const auto target = ChooseDatabase("Save Statistics Database", "");
    if (!target) return;
    try {
        RunLongWork(&m_frame, "Copying the statistics", [&] { m_app.Statistics().CopyStatistics(*target); });
    } catch (const std::exception& error) {
        ShowError(&m_frame, DisplayText(error.what()));
    }
}

void FrameCommands::StartReporter() {
    ReportLinks& reports = m_app.Reports();
    if (!m_app.IsViewing() && !RaiseRunningReporter(reports.GetHome())) {
        CStartReporterDlg dialog(m_app.Data().HasDataToKeep(), &m_frame);
        if (dialog.exec() != QDialog::Accepted) return;
        // The reports are to show the snapshot, so it must be whole first.
        if (dialog.TakeSnapshot() && !TakeSnapshot()) return;
        if (dialog.UpdateStatistics()) m_app.Statistics().WriteStatisticsFrame(std::nullopt);
    }
    try {
        reports.StartReporter(reports.ReporterRequest());
    } catch (const std::exception& error) {
        ShowError(&m_frame, "Error Loading child process", DisplayText(error.what()));
    }
}

void FrameCommands::StartReportScheduler() {
    if (CReportScheduleDlg(m_app.Settings(), m_app.Reports().GetHome(), &m_frame).exec() == QDialog::Accepted)
        m_app.Reports().StartScheduler();
}

void FrameCommands::AddSettingsMenu() {
    m_font =
        Add({.text = "&Font...", .tip = "Choose the font in which logs are shown", .run = [this] { ChooseFont(); }});
    QMenu* menu = AddMenu(
        "&Settings",
        {AddRulesEditor(&CRulesDll::RulesShowDefinitions,
                        {.text = "&Definitions...",
                         .right = Command::Definitions,
                         .icon = "definitions",
                         .tip = "Edit the network objects, services, rules, actions and users"}),
         TipCommandIs(TipCommand::Options,
                      Add({.text = "&Options...",
                           .right = Command::Options,
                           .tip = "Change the network definition, the preferences and the other options",
                           .run = [this] { m_frame.RunOptionsSheet(kAllOptionsPages); }})),
         Add({.text = "&Workstation users...",
              .right = Command::WorkstationUsers,
              .icon = "client",
              .tip = "Choose whether workstation users are learned by sniffing or from domain-controller agents",
              .run = [this] { DefineWorkstationUsers(); }}),
         TipCommandIs(TipCommand::UserPassword, Add({.text = "&User Password...",
                                                     .icon = "key",
                                                     .tip = "Change your password",
                                                     .run = [this] { CPasswordDlg(m_app.User(), &m_frame).exec(); },
                                                     .enabled = [this] { return IsLive(); }})),
         m_app.GetCommandLine().accountLogon
             ? Add({.text = "&NT Account...",
                    .right = Command::NTAccount,
                    .icon = "user",
                    .tip = "Choose the account under which the unattended program works",
                    .run = [this] { RunNTAccountDlg(m_app, &m_frame); }})
             : kSeparator,
         Add({.text = "Out&box...",
              .right = Command::Options,
              .icon = "mail",
              .tip = "See the messages that wait for delivery, and set the retries",
              .run = [this] { ShowOutBoxSettings(m_app.GetEngine().outbox, &m_frame); },
              .enabled = [this] { return IsLive(); }}),
         m_font});
    m_zoom = menu->addMenu(AddZoomMenu());
    connect(menu, &QMenu::aboutToShow, this, &FrameCommands::OnSettingsMenu);
    OnSettingsMenu();
}

/// Takes the place of Font while the content pane shows a page, whose size it sets.
QMenu* FrameCommands::AddZoomMenu() {
    auto* zoom = new QMenu("&Font", &m_frame);
    const char* const texts[] = {"Sm&allest", "&Small", "&Medium", "&Large", "La&rgest"};
    static_assert(std::size(texts) == kZoomFactors.size());
    auto* levels = new QActionGroup(zoom);
    for (int level = 0; level < static_cast<int>(std::size(texts)); ++level) {
        QAction* action = Add({.text = texts[level],
                               .tip = QString("Show the page at %1 %").arg(kZoomFactors[static_cast<size_t>(level)]),
                               .run = [this, level] { PageView()->SetZoom(level); },
                               .enabled = [this] { return PageView() != nullptr; },
                               .checked =
                                   [this, level] {
                                       const ContentChild* view = PageView();
                                       return view && view->ZoomLevel() == level;
                                   }});
        levels->addAction(action);
        zoom->addAction(action);
    }
    connect(zoom, &QMenu::aboutToShow, m_commands, qOverload<>(&CommandSet::Update));
    return zoom;
}

void FrameCommands::OnSettingsMenu() {
    const bool page = PageView() != nullptr;
    m_font->setVisible(!page);
    m_zoom->setVisible(page);
}

ContentChild* FrameCommands::PageView() const {
    if (!m_frame.Panes()) return nullptr;
    const CTextView& content = Panes().Content();
    ContentChild* view = content.Child(content.ShownKind());
    return view && view->ZoomLevel() ? view : nullptr;
}

void FrameCommands::DefineWorkstationUsers() {
    CAnalyzer& analyzer = m_app.GetEngine().analyzer;
    const AgentClientState client{
        .runs = [&analyzer] { return !analyzer.IsStopped(); },
        .status = [&analyzer](const AgentAddress& agent) { return analyzer.GetGVCPAgentStatus(agent); }};
    if (RunWorkstationUsersDlg(m_app.Settings(), m_app.IsViewing(), client, &m_frame)) analyzer.RestartGVCPClient();
}

void FrameCommands::FillToolBar() {
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize({20, 20});
    m_toolBar->setContentsMargins(4, 0, 4, 0);
    AddActions(m_toolBar, {m_startPause, m_clear, m_save, kSeparator});
    m_logged->setIconText("Logged");
    m_blocked->setIconText("Blocked");
    AddSideButtons();
    AddActions(m_toolBar,
               {kSeparator, m_alerts, m_violations, kSeparator, m_rules, kSeparator, m_copy, m_find, m_refresh});
    AddRefreshButtons();
    AddActions(m_toolBar, {kSeparator, m_usageAssistant, m_help});
    auto* gap = new QWidget;
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(gap);
    AddActions(m_toolBar, {m_logOn, m_logOff});

    const std::pair<QAction*, QString> labelled[] = {
        {m_startPause, {}}, {m_alerts, "Alerts"}, {m_violations, "Violations"},
        {m_rules, "Rules"}, {m_logOn, {}},        {m_logOff, {}}};
    for (const auto& [action, label] : labelled) {
        action->setIconText(label);
        static_cast<QToolButton*>(m_toolBar->widgetForAction(action))->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    // Or the other buttons would jump whenever its text changes.
    m_toolBar->widgetForAction(m_startPause)
        ->setMinimumWidth(m_toolBar->fontMetrics().horizontalAdvance("Resume") + 44);
    for (QAction* side : {m_logged, m_blocked}) side->setIconVisibleInMenu(false);
}

/// Two buttons in one place: the one shown switches to the side of the trees that is hidden.
void FrameCommands::AddSideButtons() {
    const auto add = [this](QAction* side) {
        auto* button = new QToolButton;
        button->setDefaultAction(side);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        connect(side, &QAction::triggered, this, &FrameCommands::ShowSideButtons);
        return m_toolBar->addWidget(button);
    };
    m_loggedButton = add(m_logged);
    m_blockedButton = add(m_blocked);
    ShowSideButtons();
}

void FrameCommands::ShowSideButtons() {
    if (!m_loggedButton) return;
    const bool blockedShown = m_frame.Panes() && Panes().Trees().ShownSide() == Side::Blocked;
    m_loggedButton->setVisible(blockedShown);
    m_blockedButton->setVisible(!blockedShown);
}

/// Two buttons in one place: the one shown switches to its mode, and Manual is drawn pressed, as the mode that it ends
/// is on.
void FrameCommands::AddRefreshButtons() {
    const auto add = [this](QAction* mode, bool pressed) {
        auto* button = new QToolButton;
        button->setIcon(Icon("clock"));
        button->setText(mode->iconText());
        button->setToolTip(button->text());
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setChecked(pressed);
        connect(button, &QToolButton::clicked, mode, [this, mode, button, pressed] {
            button->setChecked(pressed);
            mode->trigger();
            ShowRefreshButtons();
        });
        return m_toolBar->addWidget(button);
    };
    m_autoButton = add(m_automatic, false);
    m_manualButton = add(m_manual, true);
    for (QAction* mode : {m_automatic, m_manual}) {
        connect(mode, &QAction::triggered, this, &FrameCommands::ShowRefreshButtons);
        connect(mode, &QAction::changed, this, &FrameCommands::ShowRefreshButtons);
    }
    ShowRefreshButtons();
}

void FrameCommands::ShowRefreshButtons() {
    if (!m_autoButton) return;
    const bool automatic = m_app.GetOptions().autoRefresh;
    m_autoButton->setVisible(!automatic);
    m_manualButton->setVisible(automatic);
    for (QAction* button : {m_autoButton, m_manualButton}) button->setEnabled(m_frame.Panes() != nullptr);
}

QAction* FrameCommands::TipCommandIs(TipCommand command, QAction* action) {
    m_tipCommands[command] = action;
    return action;
}

QMenu* FrameCommands::AddMenu(const QString& title, const QList<QAction*>& actions) {
    QMenu* menu = m_frame.menuBar()->addMenu(title);
    AddActions(menu, actions);
    connect(menu, &QMenu::aboutToShow, m_commands, qOverload<>(&CommandSet::Update));
    return menu;
}

QAction* FrameCommands::Add(CommandSpec spec) {
    spec.enabled = [this, enabled = std::move(spec.enabled)] { return m_frame.Panes() && (!enabled || enabled()); };
    return m_commands->Add(std::move(spec));
}

QAction* FrameCommands::AddEdit(EditCommand command, CommandSpec spec) {
    spec.run = [this, command] { Panes().PaneFor(command)->Do(command); };
    spec.enabled = [this, command] { return Panes().PaneFor(command) != nullptr; };
    return Add(std::move(spec));
}

QAction* FrameCommands::AddRefreshMode(bool automatic, CommandSpec spec) {
    spec.run = [this, automatic] { m_app.GetOptions().autoRefresh = automatic; };
    spec.checked = [this, automatic] { return m_app.GetOptions().autoRefresh == automatic; };
    return Add(std::move(spec));
}

QAction* FrameCommands::AddBarToggle(QWidget* bar, CommandSpec spec) {
    spec.run = [bar] { bar->setVisible(bar->isHidden()); };
    spec.checked = [bar] { return !bar->isHidden(); };
    return Add(std::move(spec));
}

QAction* FrameCommands::AddSide(Side side, CommandSpec spec) {
    spec.run = [this, side] { Panes().Trees().ShowSide(side); };
    spec.checked = [this, side] { return m_frame.Panes() && Panes().Trees().ShownSide() == side; };
    return Add(std::move(spec));
}

QAction* FrameCommands::AddRulesEditor(EditResult (CRulesDll::*show)(QWidget*), CommandSpec spec) {
    spec.run = [this, show] {
        if ((CRulesDll(m_app).*show)(&m_frame) == EditResult::Changed) m_frame.ApplyRules();
    };
    return Add(std::move(spec));
}

QAction* FrameCommands::AddGameBlocker(Options::Flag& blocked, CommandSpec spec) {
    spec.run = [this, &blocked] {
        blocked = !blocked;
        m_app.GetEngine().grabber.SetNetGameBlocking();
        m_app.GetOptions().WriteOptions();
    };
    spec.enabled = [this] { return IsLive(); };
    spec.checked = [&blocked] { return blocked.load(); };
    return Add(std::move(spec));
}

void FrameCommands::ShowTips(bool wanted) {
    m_tipsWanted = wanted;
    m_tipBar->setVisible(wanted && m_app.User().HasAccess());
}

void FrameCommands::Update() {
    const CurrentUser& user = m_app.User();
    ShowTips(m_tipsWanted);
    m_logOn->setVisible(!user.HasAccess());
    m_logOff->setVisible(user.State() == LoginState::LoggedOn);
    m_logOff->setText(QText(Str::LogOffCommand, WithoutMnemonic(DisplayLine(user.Name())).toStdString()));
    m_logOff->setToolTip("Log off");
    m_commands->Update();
}

/// The buttons of the two lists blink while they hold something unseen.
void FrameCommands::timerEvent(QTimerEvent*) {
    ShowRefreshButtons();
    ShowSideButtons();
    m_blink = !m_blink;
    const auto tone = [this](bool unseen) { return !unseen ? Tone::Plain : m_blink ? Tone::Danger : Tone::Warning; };
    m_alerts->setIcon(Icon("alert", tone(m_frame.Panes() && Panes().Alerts().HasNewMark())));
    m_violations->setIcon(Icon("violation", tone(m_frame.Panes() && Panes().Violations().HasNewMark())));
}

PaneArea& FrameCommands::Panes() const {
    return *m_frame.Panes();
}

bool FrameCommands::IsLive() const {
    return !m_app.IsViewing();
}

void FrameCommands::ChooseFont() {
    bool chosen = false;
    const QFont font =
        QFontDialog::getFont(&chosen, Panes().Content().GetLogFont(), &m_frame, "Font", QFontDialog::MonospacedFonts);
    if (chosen) Panes().Content().SetCharFormat(font);
}

void FrameCommands::Save() {
    bool saved = false;
    RunLongWork(&m_frame, "Saving the workspace...", [&] { saved = m_app.GetSaver().Save(DataStatus::Unsaved); });
    if (saved) m_frame.SetStatusText("The workspace has been saved.");
}

}  // namespace ql
