#include "app/workspace/WorkspaceOperations.h"

#include <fcntl.h>
#include <unistd.h>

#include "app/ControlThread.h"
#include "app/Engine.h"
#include "app/Tracing.h"
#include "app/startup/WorkspaceUse.h"
#include "app/statistics/ReportLinks.h"
#include "app/statistics/ReportPrograms.h"
#include "app/statistics/StatisticsFeed.h"
#include "app/workspace/Saver.h"
#include "app/workspace/WorkspaceFiles.h"
#include "core/Notices.h"
#include "core/Options.h"
#include "core/Trace.h"
#include "core/strings/App.h"
#include "core/strings/Workspace.h"
#include "platform/Error.h"
#include "platform/Process.h"
#include "store/log/RemoveFoldersThread.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using Severity = notice::MessageBox::Severity;

constexpr const char* kDirectories = "Directories";
constexpr const char* kSnapshotOnSwitch = "TakeSnapshotOnSwitchWS";
constexpr uint8_t kEveryDay = 0x7F;
constexpr int kMinutesADay = 24 * 60;

[[noreturn]] void Refuse(const StringEntry& refusal, const Path& folder, std::string_view why) {
    throw Error(Text(refusal, folder) + "\n" + std::string(why));
}

/// A file made, written and removed again; a full disk fails at the write.
bool IsWritable(const Path& folder) {
    std::string pattern = (folder / "QZ3XXXXXX").string();
    const int descriptor = mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) return false;
    const char probe = 0;
    const bool written = write(descriptor, &probe, 1) == 1 && fsync(descriptor) == 0;
    close(descriptor);
    unlink(pattern.c_str());
    return written;
}

/// Refuses a target that would mix with the current workspace or cannot take a workspace. Makes the folder.
void TestTarget(const Workspace& current, const Path& target, const StringEntry& refusal) {
    std::error_code error;
    if (target.empty()) Refuse(refusal, target, "No folder was chosen.");
    if (fs::is_symlink(target, error)) Refuse(refusal, target, "The folder is a symbolic link.");
    if (fs::exists(target, error) && fs::equivalent(target, current.Folder(), error)) {
        Refuse(refusal, current.Folder(), "It is the current workspace.");
    }
    const Path inside = fs::weakly_canonical(target, error).lexically_relative(fs::canonical(current.Folder(), error));
    if (!inside.empty() && *inside.begin() != "..") Refuse(refusal, target, "It lies inside the current workspace.");
    if (!MakePrivateFolder(target)) Refuse(refusal, target, ErrorText());
    if (!IsWritable(target)) Refuse(refusal, target, ErrorText());
}

void RefuseIfInUse(const Path& target) {
    if (CheckWorkspaceLock(Workspace(target)).state == MarkState::InUse) throw Error(Text(Str::WorkspaceInUse, target));
}

/// True when there is nothing to overwrite, or the user gives it up.
bool MayOverwrite(const Path& target, const ConfirmOverwrite& overwrite) {
    return !HoldsWorkspace(target) ||
           overwrite(Format("The folder %s already holds a workspace.\nIts sessions, rules and lists will be "
                            "replaced. Go on?",
                            target));
}

uint64_t BytesIn(const Path& folder) {
    uint64_t bytes = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator at(folder, error), end; at != end; at.increment(error)) {
        if (at->is_regular_file(error) && !at->is_symlink(error)) bytes += at->file_size(error);
    }
    return bytes;
}

/// The message of a save that failed, with the line that the trace log keeps for it.
Error SaveFailure(const std::runtime_error& error, std::string_view where) {
    TraceWrite("\r\nSave operation not completed - unsufficient disk space (at %s WS)\r\n", where);
    TraceWrite("%s\r\n", error.what());
    return Error(Text(Str::NoDiskSpace) + "\n" + error.what());
}

/// Releases a claim that the operation did not come to use.
struct ClaimGuard {
    ~ClaimGuard() { claim.UnlockWorkspace(); }
    WorkspaceClaim claim;
};

}  // namespace

bool HoldsWorkspace(const Path& folder) {
    std::error_code error;
    return IsValidWorkspace(folder) || exists(Workspace(folder).LogFolder() / "Sessions.dat", error);
}

Path WithoutSeparator(Path folder) {
    std::string text = folder.string();
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

/// Stops tracing, the periodic work, the folder remover and the saves, so that nothing writes into the workspace;
/// brings them back at its end, tracing in the state that it had, or in the one asked for.
class WorkspaceOperations::Quiet {
public:
    explicit Quiet(WorkspaceParties& parties) : m(parties), m_before(m.tracing.State()), m_restart(m_before) {
        m.control.Stop();
        m.tracing.StopTracing();
        m.control.ServeRest();
        if (!m.workspace.IsViewing()) m.folderRemover.Stop();
        m_noSave = m.saver.Hold();
    }

    ~Quiet() {
        m_noSave.unlock();
        if (!m.workspace.IsViewing()) m.folderRemover.Start();
        m.control.Start();
        try {
            if (m_restart != TracingState::Stopped) m.tracing.StartTracing();
            if (m_restart == TracingState::Paused) m.tracing.Pause();
        } catch (const Error& error) {
            m.notices.Post(notice::MessageBox{Severity::Error, "Tracing could not be started again.", error.what()});
        }
    }

    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

    TracingState Before() const { return m_before; }
    void RestartAs(TracingState state) { m_restart = state; }

private:
    WorkspaceParties& m;
    const TracingState m_before;
    TracingState m_restart;
    std::unique_lock<std::mutex> m_noSave;
};

bool WorkspaceOperations::OpenWorkspace(const Path& folder) {
    const Path target = WithoutSeparator(folder);
    std::error_code error;
    if (target.empty() || (fs::exists(target, error) && fs::equivalent(target, m.workspace.Folder(), error))) {
        throw Error(Text(Str::WorkspaceAlreadyOpen));
    }
    RefuseIfInUse(target);
    if (!IsValidWorkspace(target)) throw Error(Text(Str::InvalidWorkspace, target));

    if (!m.workspace.IsViewing()) {
        ProgramCall viewer{OwnProgramPath(), {"-V", target.string()}};
        if (m.line.automatic) viewer.arguments.emplace_back("-W");
        StartProgram(viewer);
        return true;
    }

    const Workspace next(target, Workspace::Use::Viewing);
    ClaimGuard claim;
    try {
        if (claim.claim.LockWorkspace(next) == MarkState::InUse) throw Error(Text(Str::WorkspaceInUse, target));
    } catch (const Error&) {
        // A read-only folder can be viewed, though not claimed.
        RefuseIfInUse(target);
    }
    const Quiet quiet(m);
    const Workspace previous = m.workspace;
    MoveTo(next, previous, [&] {
        m.engine.data.Clear(ClearScope::Everything);
        for (const std::string& file : m.engine.data.LoadWorkspaceData()) {
            m.notices.Post(
                notice::MessageBox{Severity::Warning, m.engine.data.DamageText(file), "The file is left as it is."});
        }
    });
    m.use.Adopt(std::move(claim.claim));
    TraceWrite("Viewing the workspace %s\r\n", target);
    return true;
}

bool WorkspaceOperations::SaveWorkspace(const Path& folder, const ConfirmOverwrite& overwrite,
                                        const std::function<void(double done)>& progress) {
    const Path target = WithoutSeparator(folder);
    if (m.workspace.IsViewing()) throw Error(Text(Str::CannotSaveWorkspace, target));
    TestTarget(m.workspace, target, Str::CannotSaveWorkspace);
    RefuseIfInUse(target);
    if (!MayOverwrite(target, overwrite)) return false;

    Quiet quiet(m);
    try {
        SaveCurrentTables();
        const uint64_t bytes = BytesIn(m.workspace.Folder());
        if (!CheckDiskSpace(target, bytes)) {
            throw DiskFull(Format("%s has no room for a copy of %s", target, m.workspace.Folder()));
        }
        // What the target held is given up, and no old log of it may come to stand beside the copies.
        std::error_code ignored;
        fs::remove_all(Workspace(target).LogFolder(), ignored);
        CopyWorkspace(m.engine.data, target, {}, [&](uint64_t copied) {
            if (progress && bytes > 0)
                progress(std::min(1.0, static_cast<double>(copied) / static_cast<double>(bytes)));
        });
        // A snapshot that the target held belongs to its old statistics. The loader writes the new one, if it runs.
        const Path snapshot = Workspace(target).StatisticsFolder() / kDefaultSnapshotName;
        fs::remove(snapshot, ignored);
        m.statistics.WriteSnapshot(snapshot);
    } catch (const std::runtime_error& error) {
        throw SaveFailure(error, "save");
    }
    if (quiet.Before() == TracingState::Active) quiet.RestartAs(TracingState::Paused);
    TraceWrite("The workspace was saved as %s\r\n", target);
    return true;
}

bool WorkspaceOperations::NewWorkspace(const Path& folder, const ConfirmOverwrite& overwrite) {
    const Path target = WithoutSeparator(folder);
    if (m.workspace.IsViewing()) throw Error(Text(Str::CannotSwitchWorkspace, target));
    TestTarget(m.workspace, target, Str::CannotSwitchWorkspace);
    RefuseIfInUse(target);
    if (!MayOverwrite(target, overwrite)) return false;

    const Workspace next(target);
    ClaimGuard claim;
    if (claim.claim.LockWorkspace(next) == MarkState::InUse) throw Error(Text(Str::WorkspaceInUse, target));
    Quiet quiet(m);
    if (quiet.Before() == TracingState::Paused) quiet.RestartAs(TracingState::Stopped);
    try {
        SaveCurrentTables();
        CopyWorkspace(m.engine.data, target, {.logs = false, .rules = true, .tables = false, .statistics = false});
    } catch (const std::runtime_error& error) {
        throw SaveFailure(error, "new");
    }

    const Workspace previous = m.workspace;
    WorkspaceData& data = m.engine.data;
    MoveTo(next, previous, [&] {
        data.Clear(ClearScope::KeepStations);
        DeleteDataFiles(next, true);
        data.Save(next.LogFolder());
        data.logs.SetWorkspace(next.LogFolder());
        if (!DeleteSessionLogFiles(data.logs)) TraceWrite("Some log files of %s could not be deleted.\r\n", target);
    });
    CRegProfile& settings = m.installation.settings;
    const bool wasSecondary = WithoutSeparator(GetSecondaryDataFolder(settings)) == target;
    settings.Write({{kDirectories, "DATA", target.string()}, {kDirectories, "DATA_PRIMARY", target.string()}});
    if (wasSecondary) settings.WriteString(kDirectories, "DATA_SECONDARY", previous.Folder().string());
    settings.WriteInt("Status", "Current Workspace ID", ++m.options.workspaceId);
    m.use.Adopt(std::move(claim.claim));
    m.installation.WriteDataStatus(DataStatus::Unsaved);
    TraceWrite("A new workspace was started in %s\r\n", target);
    return true;
}

bool WorkspaceOperations::SwitchWorkspace() {
    CRegProfile& settings = m.installation.settings;
    const Path target = WithoutSeparator(GetSecondaryDataFolder(settings));
    if (target.empty() || m.workspace.IsViewing()) {
        TraceWrite("The workspace switch was skipped: no secondary workspace is set.\r\n");
        return false;
    }
    try {
        TestTarget(m.workspace, target, Str::CannotSwitchWorkspace);
    } catch (const Error& error) {
        TraceWrite("The workspace switch was skipped: %s\r\n", error.what());
        throw;
    }
    if (CheckWorkspaceLock(Workspace(target)).state == MarkState::InUse) {
        TraceWrite("The workspace switch was skipped: %s is in use by another program.\r\n", target);
        return false;
    }

    const Workspace next(target);
    ClaimGuard claim;
    if (claim.claim.LockWorkspace(next) == MarkState::InUse) {
        TraceWrite("The workspace switch was skipped: %s is in use by another program.\r\n", target);
        return false;
    }
    const bool clearStations = settings.GetInt(kDirectories, "ClearStationsAfterSwitch", 0) != 0;
    const bool clear =
        clearStations || settings.GetInt(kDirectories, "ClearWSAfterSwitch", 1) != 0 || !IsValidWorkspace(target);
    const bool reset = clearStations || settings.GetInt(kDirectories, "ResetStatOnSwitch", 0) != 0;

    const Quiet quiet(m);
    try {
        SaveCurrentTables();
        if (clear) {
            CopyWorkspace(m.engine.data, target, {.logs = false, .rules = true, .tables = false, .statistics = false});
        }
    } catch (const std::runtime_error& error) {
        TraceWrite("The workspace switch to %s was skipped: %s\r\n", target, error.what());
        throw SaveFailure(error, "switch");
    }
    // The setting, or the report scheduler's wish to report on the workspace left.
    Path snapshot;
    if (settings.GetInt(kDirectories, kSnapshotOnSwitch, 1) != 0 || m.reports.WantsSnapshotOnSwitch()) {
        snapshot = SnapshotBeforeSwitch();
    }

    const Workspace previous = m.workspace;
    WorkspaceData& data = m.engine.data;
    MoveTo(next, previous, [&] {
        if (reset) {
            std::error_code ignored;
            fs::remove(next.StatisticsFolder() / "StatDB.mdb", ignored);
        }
        if (!clear) {
            data.Clear(ClearScope::Everything);
            for (const std::string& file : data.LoadWorkspaceData()) {
                m.notices.Post(notice::MessageBox{Severity::Warning, data.DamageText(file),
                                                  "The file has been set aside. All session logs are kept."});
            }
        } else {
            data.Clear(clearStations ? ClearScope::Everything : ClearScope::KeepStations);
            data.alerts.Clear();
            data.violations.DeleteUnmarked();
            DeleteDataFiles(next, true);
            data.Save(next.LogFolder());
            data.logs.SetWorkspace(next.LogFolder());
            if (!DeleteSessionLogFiles(data.logs)) TraceWrite("Some log files of %s could not be deleted.\r\n", target);
        }
        if (reset) data.ResetStatistics();
    });
    settings.Write({{kDirectories, "DATA", target.string()},
                    {kDirectories, "DATA_PRIMARY", target.string()},
                    {kDirectories, "DATA_SECONDARY", previous.Folder().string()}});
    settings.WriteInt("Status", "Current Workspace ID", ++m.options.workspaceId);
    m.use.Adopt(std::move(claim.claim));
    m.installation.WriteDataStatus(DataStatus::Unsaved);
    TraceWrite("The workspace switched from %s to %s\r\n", previous.Folder(), target);
    m.reports.OnWorkspaceSwitched(snapshot);
    RunOnSwitch(previous.Folder());
    return true;
}

SwitchSettings WorkspaceOperations::GetSwitchSettings() const {
    const CRegProfile& settings = m.installation.settings;
    return {.enabled = m.options.switchEnabled,
            .days = static_cast<uint8_t>(m.options.switchOnDays & kEveryDay),
            .minuteOfDay = m.options.switchAtMinute,
            .secondary = GetSecondaryDataFolder(settings),
            .program = settings.GetString(kDirectories, "AppOnSwitch"),
            .snapshot = settings.GetInt(kDirectories, kSnapshotOnSwitch, 1) != 0,
            .clear = settings.GetInt(kDirectories, "ClearWSAfterSwitch", 1) != 0,
            .clearStations = settings.GetInt(kDirectories, "ClearStationsAfterSwitch", 0) != 0,
            .resetStatistics = settings.GetInt(kDirectories, "ResetStatOnSwitch", 0) != 0};
}

void WorkspaceOperations::SetSwitchSettings(const SwitchSettings& chosen, bool forSwitchNow) {
    if (chosen.minuteOfDay < 0 || chosen.minuteOfDay >= kMinutesADay)
        throw Error("The time of the switch is not valid.");
    std::vector<CRegProfile::Change> changes{
        {kDirectories, kSnapshotOnSwitch, int64_t{chosen.snapshot}},
        {kDirectories, "ClearWSAfterSwitch", int64_t{chosen.clear || chosen.clearStations}},
        {kDirectories, "ClearStationsAfterSwitch", int64_t{chosen.clearStations}},
        {kDirectories, "ResetStatOnSwitch", int64_t{chosen.resetStatistics || chosen.clearStations}}};
    if (chosen.enabled || forSwitchNow) {
        if (chosen.secondary.empty()) throw Error(Text(Str::NoAlternateWorkspace));
        if (chosen.enabled && (chosen.days & kEveryDay) == 0) throw Error(Text(Str::SelectADay));
        const Path target = WithoutSeparator(chosen.secondary);
        TestTarget(m.workspace, target, Str::CannotSaveWorkspace);
        changes.push_back({kDirectories, "DATA_PRIMARY", m.workspace.Folder().string()});
        changes.push_back({kDirectories, "DATA_SECONDARY", target.string()});
        changes.push_back({kDirectories, "AppOnSwitch", chosen.program});
    }
    const bool wasEnabled = m.options.switchEnabled;
    const int32_t wasDays = m.options.switchOnDays, wasMinute = m.options.switchAtMinute;
    m.options.switchEnabled = chosen.enabled;
    m.options.switchOnDays = chosen.days & kEveryDay;
    m.options.switchAtMinute = chosen.minuteOfDay;
    if (m.options.WriteOptions(std::move(changes))) return;
    m.options.switchEnabled = wasEnabled;
    m.options.switchOnDays = wasDays;
    m.options.switchAtMinute = wasMinute;
    throw Error("The settings of the switch could not be stored; the trace log says why.");
}

Path WorkspaceOperations::SnapshotBeforeSwitch() {
    try {
        const Path snapshot = m.statistics.TakeSwitchSnapshot();
        TraceWrite("The statistics snapshot %s was taken before the workspace switch.\r\n", snapshot);
        // Start Reporter opens it as the last snapshot.
        m.reports.SetLastSnapshot(snapshot);
        return snapshot;
    } catch (const std::runtime_error& error) {
        // The statistics themselves wait in the folder's channel for its next loader.
        TraceReport(TraceLevel::Error, "The workspace switches without a statistics snapshot: %s\r\n", error.what());
        return {};
    }
}

void WorkspaceOperations::SaveCurrentTables() {
    m.engine.data.logs.FlushOpenLogs();
    m.engine.data.Save(m.workspace.LogFolder());
}

void WorkspaceOperations::MoveTo(const Workspace& next, const Workspace& previous, const std::function<void()>& load) {
    // The statistics of the old folder go into its own database.
    m.statistics.CloseChannel();
    try {
        m.workspace = next;
        ReloadRules();
        load();
        m.statistics.OpenChannel();
    } catch (const std::runtime_error& error) {
        TraceWrite("Cannot take %s into use, so %s stays in use: %s\r\n", next.Folder(), previous.Folder(),
                   error.what());
        m.engine.data.Clear(ClearScope::Everything);
        m.workspace = previous;
        ReloadRules();
        m.engine.data.LoadWorkspaceData();
        m.statistics.OpenChannel();
        throw Error(Text(Str::CannotOpenWorkspace) + " " + next.Folder().string() + "\n" + error.what());
    }
}

void WorkspaceOperations::ReloadRules() {
    m.engine.rules.Unload();
    m.engine.rules.Initialize();
}

void WorkspaceOperations::RunOnSwitch(const Path& oldFolder) {
    const std::string program = m.installation.settings.GetString(kDirectories, "AppOnSwitch");
    if (program.empty()) return;
    const std::string day = FormatLocalTime(Clock::Now(), "%d%m%Y.qz3");
    try {
        StartProgram({program, {oldFolder.string(), day}});
    } catch (const Error& error) {
        TraceWrite("%s was not started after the workspace switch: %s\r\n", program, error.what());
    }
}

}  // namespace ql
