// The four operations on workspaces: view a saved one, save a copy, start a new one, and switch between the primary
// and the secondary folder. They run the same with or without a window; a window only asks and shows progress.
#pragma once

#include <functional>

#include "app/startup/CommandLine.h"
#include "app/startup/Installation.h"
#include "core/Workspace.h"

namespace ql {

class ControlThread;
class CRemoveFoldersThread;
class NoticeSink;
class Options;
class ReportLinks;
class Saver;
class StatisticsFeed;
class Tracing;
class WorkspaceUse;
struct Engine;

/// What the operations move from one folder to another.
struct WorkspaceParties {
    Workspace& workspace;
    WorkspaceUse& use;
    Installation& installation;
    Options& options;
    Engine& engine;
    Tracing& tracing;
    Saver& saver;
    ControlThread& control;
    CRemoveFoldersThread& folderRemover;
    NoticeSink& notices;
    const CommandLine& line;
    StatisticsFeed& statistics;
    ReportLinks& reports;
};

/// When the workspace switches by itself, and what the switch does.
struct SwitchSettings {
    bool enabled = false;
    uint8_t days = 0;  ///< bit 0 is Monday
    int minuteOfDay = 0;
    Path secondary;
    /// Started after each switch with the folder left and the day's archive name.
    std::string program;
    bool snapshot = true;  ///< of the statistics, left in the folder that the switch leaves
    bool clear = true;
    bool clearStations = false;  ///< also clears and resets
    bool resetStatistics = false;
};

/// Asked before a workspace in the target is overwritten; false keeps it.
using ConfirmOverwrite = std::function<bool(const std::string& question)>;

/// Each operation tests its target before anything changes. A failure throws Error with the message for the user,
/// and leaves the program in the workspace that it was in, with all of its data and tracing as it was. None of them
/// deletes a session log but those of a target that the user or the switch's options gave up.
/// Call them from one thread at a time, never from a worker of the engine.
class WorkspaceOperations {
public:
    explicit WorkspaceOperations(WorkspaceParties parties) : m(parties) {}

    /// A viewing instance moves to the folder. A live one starts a viewing instance for it, and answers true.
    bool OpenWorkspace(const Path& folder);
    /// Copies the logs, rules, tables and statistics into the folder. Tracing that ran ends paused. False when the
    /// user kept the workspace that the folder held.
    /// `progress` is told the share of the workspace's bytes copied so far, from 0 to 1.
    bool SaveWorkspace(const Path& folder, const ConfirmOverwrite& overwrite,
                       const std::function<void(double done)>& progress = {});
    /// Moves to a new workspace in the folder, which takes the rules, the stations and the lists along, but no
    /// session. A paused trace ends stopped. False when the user kept the workspace that the folder held.
    bool NewWorkspace(const Path& folder, const ConfirmOverwrite& overwrite);
    /// Moves to the secondary folder, which then is the primary one, and the old one the secondary. False, with a
    /// trace line, when it is skipped: no secondary folder is set, or another program uses it.
    bool SwitchWorkspace();

    SwitchSettings GetSwitchSettings() const;
    /// Stores them all or nothing. With switching on, a missing folder or day, or a folder that cannot take the
    /// workspace, throws Error with the message for the user. With it off, the folder and the program stay as stored,
    /// unless they are for a switch at once.
    void SetSwitchSettings(const SwitchSettings& settings, bool forSwitchNow = false);

private:
    class Quiet;

    /// Saves the tables into the current folder. Throws Error.
    void SaveCurrentTables();
    /// The snapshot taken, or nothing: a failed one is traced, and the switch goes on.
    Path SnapshotBeforeSwitch();
    /// Takes the rules and the tables of `folder` into use; on failure goes back to `previous` and throws.
    void MoveTo(const Workspace& folder, const Workspace& previous, const std::function<void()>& load);
    void ReloadRules();
    void RunOnSwitch(const Path& oldFolder);

    WorkspaceParties m;
};

/// Whether the folder holds the rules or the sessions of a workspace.
bool HoldsWorkspace(const Path& folder);

/// The folder as chosen, without a closing separator.
Path WithoutSeparator(Path folder);

}  // namespace ql
