#include "app/KTAApp.h"

#include <unistd.h>

#include "app/startup/NTAccount.h"
#include "app/workspace/WorkspaceFiles.h"
#include "core/Blowfish.h"
#include "core/LinkKey.h"
#include "core/strings/App.h"

namespace ql {

using Severity = notice::MessageBox::Severity;

/// How long the console client may take to end once told that we close.
constexpr Duration kConsolePatience = 5s;

/// The arguments of a test run's control request.
constexpr uint32_t kEndTestNow = 1;
constexpr uint32_t kEndTestAtNextTick = 2;

CKTAApp::CKTAApp(const Home& home, CommandLine line, FrontEnd& frontEnd)
    : m_line(std::move(line)),
      m_frontEnd(frontEnd),
      m_instance(HoldHome(home, m_line)),
      m_installation(home, Text(Str::ProductName)),
      m_workspace(ChooseWorkspace()),
      m_use(m_workspace, m_line, m_installation, m_notices),
      m_options(Settings()),
      m_coder(home.CoderKeyFile()),
      m_engine(m_workspace, Settings(), m_options, m_coder, m_notices, [this] { m_notices.Wake(); }),
      m_user(m_engine.rules, Data().trees, m_options, ConsoleHearsOfUsers()),
      m_console([this] { return LoginForConsole(); },
                [this](ActivationCode code, const std::string& name) { OnConsoleRequest(code, name); }),
      m_fromConsole(m_user, m_line.automatic),
      m_tracing(m_engine, ConfiguredAdapters(Settings()), m_line.test),
      m_saver(Data(), m_installation, m_notices),
      m_statistics(home, m_workspace, Data(), m_engine.rules, m_options, m_notices, m_line.accountLogon),
      m_reports(home, m_workspace, m_statistics, m_notices, m_line.accountLogon, m_line.automatic),
      m_control(m_notices, m_engine, m_tracing, Settings(), frontEnd),
      m_folderRemover(Data().logs),
      m_operations({m_workspace, m_use, m_installation, m_options, m_engine, m_tracing, m_saver, m_control,
                    m_folderRemover, m_notices, m_line, m_statistics, m_reports}),
      m_update({Settings(), m_installation.home, m_tracing, m_engine.contentEngines, m_engine.virusCheck}) {
    InitInstance();
}

std::optional<SingleInstance> CKTAApp::HoldHome(const Home& home, const CommandLine& line) {
    if (line.viewedFolder) return std::nullopt;
    home.Prepare();
    return SingleInstance(home);
}

Workspace CKTAApp::ChooseWorkspace() {
    if (m_line.viewedFolder) Settings().SetReadOnly();
    const Workspace workspace = m_line.viewedFolder ? Workspace(*m_line.viewedFolder, Workspace::Use::Viewing)
                                                    : Workspace(GetDataFolder(Settings(), m_installation.home));
    // Before anything is made in it, so that the account owns what is made.
    if (m_line.accountLogon) LogOnAccount(workspace.Folder());
    return workspace;
}

void CKTAApp::LogOnAccount(const Path& workspaceFolder) {
    const Home& home = m_installation.home;
    const AccountLogon logon = LogonAndImpersonate(
        Settings(), std::array{home.SettingsFile().parent_path(), home.TraceFile(), workspaceFolder});
    if (logon == AccountLogon::NoAccount) TraceWrite("%s", Text(Str::InvalidNTAccount));
    if (logon == AccountLogon::Failed) {
        m_notices.Post(notice::MessageBox{Severity::Error, Text(Str::InvalidNTAccount), {}, true});
    }
}

void CKTAApp::InitInstance() {
    TraceWrite("Main thread ID = %x\r\n", gettid());
    if (m_line.test) TraceWrite("%s", m_line.test->Describe());
    RaiseOpenFileLimit();

    PrepareFirstRun();
    m_engine.rules.Initialize();
    LoadWorkspace();
    if (!m_line.user.empty() && m_user.LogOn(m_line.user, m_line.password) != LogonResult::Accepted) {
        TraceWrite("The log-on of %s from the command line was refused.", m_line.user);
    }
    StartThreads();
    m_installation.WriteDataStatus(DataStatus::Unsaved);
    m_running = true;
}

void CKTAApp::PrepareFirstRun() {
    m_options.WriteOptions();
    if (!Settings().Has("Driver", "Adapters")) Settings().WriteString("Driver", "Adapters", "");
    m_engine.rules.PrepareFirstRun();
}

void CKTAApp::LoadWorkspace() {
    if (!m_use.IsDataKept()) {
        DeleteSessionLogFiles(Data().logs);
        DeleteDataFiles(m_workspace, false);
    }
    for (const std::string& file : Data().LoadWorkspaceData()) {
        m_use.OweRecovery();
        m_notices.Post(
            notice::MessageBox{Severity::Warning, Data().DamageText(file),
                               IsViewing() ? "" : "The file has been set aside. All session logs are kept."});
    }
}

void CKTAApp::StartThreads() {
    m_signals.emplace([this] { m_frontEnd.Post(notice::CloseRequested{}); },
                      Settings().GetInt("Options", "EnableGPFSimulation", 0) != 0);
    m_control.AddTimerWork([this] { m_statistics.OnTimerWork(); });
    m_control.Start();
    if (IsViewing()) return;
    Data().SetBeforeStatisticsReset([this] { m_statistics.WriteStatisticsFrame(); });
    m_statistics.OpenChannel();
    if (m_options.scheduling) m_reports.StartScheduler();
    m_saver.StartAutosave();
    m_folderRemover.Start();
    // The addresses in a capture file are not looked up.
    m_resolver.emplace(Data().clients, Data().servers, m_engine.nameCache, m_engine.rules.NetObjects(), m_options,
                       AreAllFiles(m_tracing.Adapters()) ? HostLookup() : AskSystemResolver);
    StartConsoleClient();
    m_instance->Serve([this](Activation request) { return OnActivation(request); },
                      [this](Socket peer) { m_console.Accept(std::move(peer)); });
}

void CKTAApp::StartConsoleClient() {
    const Path program = OwnProgramPath().parent_path() / "qzcc";
    if (access(program.c_str(), X_OK) != 0) return;
    const CRegProfile& settings = Settings();
    constexpr std::string_view kEnterprise = "Enterprise";
    const auto number = [&](const char* flag, int32_t value) { return flag + std::to_string(value); };
    ProgramCall call{.program = program};
    call.arguments = {number("_w", getpid()), number("_p", m_options.consolePort & 0xFFFF),
                      number("_t", m_line.accountLogon), number("_y", settings.GetInt(kEnterprise, "Encryption", 1)),
                      "_s"};
    if (settings.GetInt(kEnterprise, "EnableTlphControl", 0) != 0) {
        call.arguments.push_back("_l" + settings.GetString(kEnterprise, "Phone line"));
        call.arguments.push_back("_n" + settings.GetString(kEnterprise, "CallbackNumber"));
    }
    call.arguments.push_back(number("_q", settings.GetInt(kEnterprise, "CCPort", 1680)));
    // The key stays out of the process list.
    call.arguments.push_back("_k");
    call.environment.push_back("QUENDERLANE_LINK_KEY=" + GetEncryptionKeyHex(settings, CBlowfish(settings)));
    if (!m_console.StartConsoleClient(call)) return;

    AlertListener listener;
    listener.added = [this](const AlertItem& alert) {
        m_console.SendToConsole(ConsoleData::Alert, AlertRecord(alert));
    };
    listener.deleted = [this](std::span<const AlertId> ids) {
        constexpr size_t kMaxIds = 100;
        if (ids.size() > kMaxIds) return m_console.NotifyConsole(ConsoleNotice::AlertFileRewritten);
        ByteBuffer record;
        for (const AlertId id : ids) Append(record, BytesOf(id));
        m_console.SendToConsole(ConsoleData::DeletedAlerts, record);
    };
    listener.emptied = [this] { m_console.NotifyConsole(ConsoleNotice::AlertsEmptied); };
    Data().alerts.SetListener(std::move(listener));
}

ConsoleLogin CKTAApp::LoginForConsole() const {
    std::string password = GetAdminPassword(m_installation.settings, m_coder).value_or("");
    if (password == "\n") password.clear();
    return {.workspaceFolder = m_workspace.Folder().string(), .userName = m_user.Name(), .adminPassword = password};
}

UserListener CKTAApp::ConsoleHearsOfUsers() {
    // The link is there before anyone can log on.
    return {.loggedOn =
                [this](const std::string& name, bool throughDialog) {
                    if (throughDialog) m_console.NotifyConsole(ConsoleNotice::LoggedOn);
                    m_console.SendToConsole(ConsoleData::UserName, AsBytes(name + '\0'));
                },
            .loggedOff = [this] { m_console.NotifyConsole(ConsoleNotice::LoggedOff); },
            .passwordChanged =
                [this](const std::string& name, std::string_view password) {
                    // Only to the client that we started and checked; never into a trace line.
                    m_console.SendToConsole(ConsoleData::PasswordChange,
                                            AsBytes(name + '\n' + std::string(password) + '\0'));
                }};
}

void CKTAApp::OnConsoleRequest(ActivationCode code, const std::string& name) {
    TraceWrite("The console client asks for %u (%s).\r\n", static_cast<uint32_t>(code), name);
    if (m_frontEnd.HasWindow()) return m_frontEnd.Post(notice::ConsoleRequest{static_cast<uint32_t>(code), name});
    m_fromConsole.Serve(code, name, m_fromConsole.NoWindow());
}

bool CKTAApp::OnActivation(Activation request) {
    if (request.code == ActivationCode::Raise && m_frontEnd.HasWindow()) {
        m_frontEnd.Post(notice::Activate{});
        return true;
    }
    if (request.code == ActivationCode::Snapshot) return m_reports.OnSchedulerRequest(request.sender, request.argument);
    if (request.code != ActivationCode::TestControl || !m_line.test) return false;
    if (request.argument == kEndTestNow) {
        // Nothing more is captured, and the program closes without a question.
        m_engine.grabber.SuspendCapture();
        m_frontEnd.Post(notice::CloseRequested{});
        return true;
    }
    if (request.argument == kEndTestAtNextTick) {
        m_tracing.EndTest();
        return true;
    }
    return false;
}

bool CKTAApp::ExitInstance() {
    if (!std::exchange(m_running, false)) return true;
    if (m_instance) m_instance->StopServing();
    m_console.Stop(kConsolePatience);
    m_signals.reset();
    m_control.Stop();
    m_tracing.StopTracing();
    if (IsViewing()) return true;

    m_resolver.reset();
    m_folderRemover.Stop();
    m_saver.StopAutosave();
    m_engine.DrainAlerts();
    m_control.ServeRest();
    m_engine.outbox.Stop();
    m_engine.libraries.FreeAll();
    m_reports.Stop();
    m_statistics.CloseChannel();
    m_options.WriteOptions();

    const bool saved = m_saver.FinalSave(m_use.IsRecoveryOwed() ? DataStatus::Unsaved : DataStatus::Saved);
    if (saved && !m_use.IsRecoveryOwed() && !Data().HasDataToKeep()) {
        ClearSessionData(m_workspace);
        NextWorkspaceId();
        m_installation.WriteDataStatus(DataStatus::Cleared);
    }
    m_control.ServeRest();
    return saved;
}

void CKTAApp::ClearWorkspace(ClearScope scope, const std::function<void()>& stopped,
                             const std::function<void()>& cleared) {
    if (IsViewing()) return;
    m_tracing.WhileStopped([&] {
        if (stopped) stopped();
        {
            const auto noSave = m_saver.Hold();
            NextWorkspaceId();
            Data().Clear(scope);
            DeleteDataFiles(m_workspace, scope == ClearScope::Everything);
            if (!DeleteSessionLogFiles(Data().logs)) {
                m_notices.Post(notice::MessageBox{Severity::Warning, "Some log files could not be deleted."});
            }
            if (cleared) cleared();
        }
        m_saver.Save(DataStatus::Unsaved);
    });
}

void CKTAApp::NextWorkspaceId() {
    Settings().WriteInt("Status", "Current Workspace ID", ++m_options.workspaceId);
}

std::string CKTAApp::Title() const {
    return IsViewing() ? Text(Str::TitleViewing) + m_workspace.Folder().string() : Text(Str::Title);
}

}  // namespace ql
