// The application: owns the engine, starts it in order and ends it in reverse. It needs no window; a front end hands
// in a notice sink and forwards the user's commands.
#pragma once

#include "app/ConsoleLink.h"
#include "app/ConsoleRequests.h"
#include "app/ControlThread.h"
#include "app/Engine.h"
#include "app/Tracing.h"
#include "app/startup/CommandLine.h"
#include "app/startup/Installation.h"
#include "app/startup/ShutdownSignals.h"
#include "app/startup/SingleInstance.h"
#include "app/startup/WorkspaceUse.h"
#include "app/statistics/ReportLinks.h"
#include "app/statistics/StatisticsFeed.h"
#include "app/update/ProgramUpdate.h"
#include "app/users/CurrentUser.h"
#include "app/workspace/Saver.h"
#include "app/workspace/WorkspaceOperations.h"
#include "capture/names/NameResolver.h"
#include "core/Options.h"
#include "core/StringCoder.h"
#include "store/log/RemoveFoldersThread.h"

#include <functional>

namespace ql {

/// The window, or the unattended run. Post is called on other threads, from the application's construction until its
/// end, with every notice that concerns the user.
class FrontEnd : public NoticeSink {
public:
    virtual bool HasWindow() const = 0;
};

class CKTAApp {
public:
    /// Opens the workspace and loads the rules; tracing is not started. Throws AlreadyRunning, or Error with the
    /// reason.
    CKTAApp(const Home& home, CommandLine line, FrontEnd& frontEnd);
    ~CKTAApp() { ExitInstance(); }

    /// Stops tracing, files and saves everything. False when the data could not be saved. Later calls do nothing.
    bool ExitInstance();

    /// The Clear command; `stopped` is told when tracing has stopped and the clearing begins, and `cleared` runs once
    /// the tables are empty, before they are saved and tracing starts again. Throws Error when tracing cannot be
    /// started again.
    void ClearWorkspace(ClearScope scope, const std::function<void()>& stopped = {},
                        const std::function<void()>& cleared = {});

    std::string Title() const;
    bool IsViewing() const { return m_workspace.IsViewing(); }
    /// The start could not make the workspace whole; the next one tries again.
    bool IsRecoveryOwed() const { return m_use.IsRecoveryOwed(); }
    const CommandLine& GetCommandLine() const { return m_line; }

    CRegProfile& Settings() { return m_installation.settings; }
    Options& GetOptions() { return m_options; }
    const CKTAStrCrypt& Coder() const { return m_coder; }
    Engine& GetEngine() { return m_engine; }
    WorkspaceData& Data() { return m_engine.data; }
    CurrentUser& User() { return m_user; }
    Tracing& GetTracing() { return m_tracing; }
    Saver& GetSaver() { return m_saver; }
    ControlThread& Control() { return m_control; }
    StatisticsFeed& Statistics() { return m_statistics; }
    ReportLinks& Reports() { return m_reports; }
    WorkspaceOperations& Workspaces() { return m_operations; }
    ConsoleLink& Console() { return m_console; }
    ConsoleRequests& FromConsole() { return m_fromConsole; }
    ProgramUpdate& Update() { return m_update; }

private:
    static std::optional<SingleInstance> HoldHome(const Home& home, const CommandLine& line);
    Workspace ChooseWorkspace();
    void LogOnAccount(const Path& workspaceFolder);

    void InitInstance();
    void PrepareFirstRun();
    void LoadWorkspace();
    void StartThreads();
    bool OnActivation(Activation request);
    void StartConsoleClient();
    ConsoleLogin LoginForConsole() const;
    UserListener ConsoleHearsOfUsers();
    void OnConsoleRequest(ActivationCode code, const std::string& name);
    void NextWorkspaceId();

    // In the order of the start.
    const CommandLine m_line;
    FrontEnd& m_frontEnd;
    NoticeQueue m_notices;
    std::optional<SingleInstance> m_instance;
    Installation m_installation;
    Workspace m_workspace;  ///< changed only by the workspace operations
    WorkspaceUse m_use;
    Options m_options;
    const CKTAStrCrypt m_coder;
    Engine m_engine;
    CurrentUser m_user;
    ConsoleLink m_console;
    ConsoleRequests m_fromConsole;
    Tracing m_tracing;
    Saver m_saver;
    StatisticsFeed m_statistics;
    ReportLinks m_reports;
    ControlThread m_control;
    CRemoveFoldersThread m_folderRemover;
    WorkspaceOperations m_operations;
    ProgramUpdate m_update;
    std::optional<NameResolver> m_resolver;
    std::optional<ShutdownSignals> m_signals;
    bool m_running = false;
};

}  // namespace ql
