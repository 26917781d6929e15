// A workspace: the folder that holds the rules and all that a run collects, and the mark that claims it.
#pragma once

#include "platform/File.h"

namespace ql {

class CRegProfile;
class Home;

class Workspace {
public:
    enum class Use { Live, Viewing };

    explicit Workspace(const Path& folder, Use use = Use::Live);

    const Path& Folder() const { return m_folder; }
    /// Nothing of a viewed workspace is changed; its folder may be read-only.
    bool IsViewing() const { return m_use == Use::Viewing; }

    Path RulesFolder() const { return m_folder / "vodata"; }
    Path RulesFile() const { return RulesFolder() / "Rules.mdb"; }
    /// The saved tables, and the numbered subfolders of session logs.
    Path LogFolder() const { return m_folder / "volog"; }
    Path StatisticsFolder() const { return m_folder / "vodb"; }
    Path MarkFile() const { return m_folder / "QZSign.bin"; }

    /// Makes the folders that are missing. Throws Error.
    void Prepare() const;

private:
    Path m_folder;
    Use m_use;
};

bool IsValidWorkspace(const Path& folder);

/// The folder of the current workspace.
Path GetDataFolder(const CRegProfile& settings, const Home& home);
Path GetSecondaryDataFolder(const CRegProfile& settings);
/// Names the workspace that the scheduled switch opens. False when that is the current one.
bool ScheduleWorkspaceSwitch(CRegProfile& settings, const Home& home, const Path& target);

enum class MarkState { InUse, Absent, Stale };

struct WorkspaceMark {
    MarkState state = MarkState::Absent;
    int holder = 0;  ///< the process id in the mark
};

WorkspaceMark CheckWorkspaceLock(const Workspace& workspace);

/// The claim of one running program. Only UnlockWorkspace removes the mark, so any other end leaves it stale.
class WorkspaceClaim {
public:
    /// Claims the workspace unless it is in use, and returns the state before. Throws Error.
    MarkState LockWorkspace(const Workspace& workspace);
    void UnlockWorkspace();

private:
    Path m_path;
    File m_mark;
};

}  // namespace ql
