#include "app/recovery/Recovery.h"

#include <unistd.h>

#include <cstdio>
#include <unordered_set>

#include "app/recovery/LoggedSession.h"
#include "app/startup/Installation.h"
#include "app/workspace/WorkspaceData.h"
#include "app/workspace/WorkspaceFiles.h"
#include "core/Notices.h"
#include "core/Options.h"
#include "core/SavedTable.h"
#include "core/strings/App.h"
#include "store/log/SessionFile.h"
#include "store/tree/LevelPaths.h"
#include "store/tree/LogFiles.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

struct NobodyListens final : NoticeSink {
    void Post(Notice) override {}
};

void RemoveHalfWrittenFiles(const Path& folder) {
    for (const fs::directory_entry& entry : ListFolder(folder)) {
        if (entry.is_directory() && !entry.is_symlink()) RemoveHalfWrittenFiles(entry.path());
        if (entry.path().extension() == StagedFile::kSuffix) fs::remove(entry.path());
    }
}

class Recovery {
public:
    explicit Recovery(WorkspaceData& data) : m_data(data), m_tree(data.trees.Sessions()) {}

    RecoveryCounts Run(Duration margin) {
        const Path folder = m_data.workspace.LogFolder();
        RemoveHalfWrittenFiles(folder);
        m_counts.damagedTables = m_data.LoadWorkspaceData();
        m_counts.unreadableFolders = m_data.logs.UnreadableFolders();

        std::error_code neverSaved;
        const auto lastSave = fs::last_write_time(folder / m_tree.FileName(), neverSaved);
        std::vector<LogId> missed;
        for (const LogId id : m_data.logs.ListLogs()) {
            const bool listed = m_tree.FindLeafOfLog(id).has_value();
            if (listed && IsOlder(m_data.logs.GetPath(id), lastSave, margin)) continue;
            if (Mend(id) && !listed) missed.push_back(id);
        }
        DropLeavesWithoutLog();
        for (const LogId id : missed) FileLog(id);

        m_data.Save(folder);
        return m_counts;
    }

private:
    static bool IsOlder(const Path& log, fs::file_time_type lastSave, Duration margin) {
        std::error_code error;
        const auto written = fs::last_write_time(log, error);
        return !error && written + margin < lastSave;
    }

    /// False when the log could not be read, and has been set aside.
    bool Mend(LogId id) {
        const Path path = m_data.logs.GetPath(id);
        std::error_code error;
        const bool isFile = fs::symlink_status(path, error).type() == fs::file_type::regular;
        const uintmax_t size = isFile ? fs::file_size(path, error) : 0;
        if (!error && size < sizeof(SessionFileHeader)) {
            m_setAside.insert(id);
            m_counts.setAsideLogs.push_back(SetAside(path));
            return false;
        }
        SessionFile log(m_data.logs);
        if (log.OpenById(id, LogAccess::Append) == LogOpenResult::Opened) m_counts.cutLogs += log.CutTornRecord();
        return true;
    }

    // A leaf keeps its session, without the log, where the log was set aside; and also where the log's folder cannot
    // be read, since the log may well be there.
    void DropLeavesWithoutLog() {
        for (const LogId id : m_setAside) m_tree.ForgetLog(id);
        m_tree.Flush();
        std::vector<NodeId> orphans = m_tree.ListLeaves(kRootNode, SessionsOrdering::kServices);
        std::erase_if(orphans, [&](NodeId leaf) {
            const std::optional<EventRecord> record = m_tree.GetLeafRecord(leaf);
            if (!record || record->logId == kNoLog || IsInUnreadableFolder(record->logId)) return true;
            return GetSessionLogPath(m_data.logs, record->logId, TreeCodeOf(TreeKind::Sessions, *record)).has_value();
        });
        m_counts.droppedLeaves = m_tree.DropLeaves(orphans);
    }

    bool IsInUnreadableFolder(LogId id) const {
        return std::ranges::find(m_counts.unreadableFolders, m_data.logs.GetPath(id).parent_path()) !=
               m_counts.unreadableFolders.end();
    }

    void FileLog(LogId id) {
        if (const std::optional<EventRecord> record = ReadLoggedSession(m_data, id)) {
            m_counts.filedLogs += m_tree.InsertRecord(*record, TreeFlag::kEnded);
        }
    }

    WorkspaceData& m_data;
    CTreeMDB& m_tree;
    RecoveryCounts m_counts;
    std::unordered_set<LogId> m_setAside;
};

struct AdminArguments {
    explicit AdminArguments(std::span<char*> arguments) {
        for (size_t i = 0; i < arguments.size(); ++i) {
            const std::string_view argument = arguments[i];
            if (argument.starts_with("/t")) {
                autosaveMinutes = std::max(ParseNumber<int>(argument.substr(2)).value_or(0), 1);
            } else if (argument == "/v" && i + 1 < arguments.size()) {
                viewedFolder = arguments[++i];
            } else if (argument != "/s" && argument != "/ss") {
                throw Error("Usage: admin [/tMINUTES] [/s | /ss] [/v FOLDER]");
            }
        }
    }

    int autosaveMinutes = 20;
    std::optional<Path> viewedFolder;
};

}  // namespace

RecoveryCounts RecoverWorkspace(WorkspaceData& data, Duration margin) {
    return Recovery(data).Run(margin);
}

bool RunAdmin(const Home& home, std::span<char*> arguments) {
    const AdminArguments given(arguments);
    Installation installation(home, "admin");
    if (given.viewedFolder) installation.settings.SetReadOnly();
    const Workspace workspace(given.viewedFolder.value_or(GetDataFolder(installation.settings, home)));
    if (!exists(workspace.LogFolder())) throw Error(Text(Str::InvalidWorkspace, workspace.Folder()));

    WorkspaceClaim claim;
    if (claim.LockWorkspace(workspace) == MarkState::InUse && CheckWorkspaceLock(workspace).holder != getppid()) {
        throw Error(Text(Str::WorkspaceInUse, workspace.Folder()));
    }

    NobodyListens notices;
    const Options options(installation.settings);
    WorkspaceData data(workspace, installation.settings, options, notices, {});
    const RecoveryCounts counts = RecoverWorkspace(data, std::chrono::minutes(given.autosaveMinutes));
    TraceWrite(
        "Recovered %s: %u tables set aside, %u logs set aside, %u folders unreadable, %u logs cut, %u filed, "
        "%u leaves dropped",
        workspace.Folder(), counts.damagedTables.size(), counts.setAsideLogs.size(), counts.unreadableFolders.size(),
        counts.cutLogs, counts.filedLogs, counts.droppedLeaves);
    const auto say = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
    for (const std::string& table : counts.damagedTables) {
        say(Format("%s was damaged and has been set aside. All session logs are kept.", workspace.LogFolder() / table));
    }
    for (const Path& log : counts.setAsideLogs) {
        say(Format("A session log could not be read and has been set aside as %s. Its session stays listed without it.",
                   log));
    }
    for (const Path& folder : counts.unreadableFolders) {
        say(Format("%s cannot be read. Its sessions stay listed, and its logs will be filed at the next start.",
                   folder));
    }
    installation.WriteDataStatus(counts.IsComplete() ? DataStatus::Saved : DataStatus::Unsaved);
    claim.UnlockWorkspace();
    return counts.IsComplete();
}

}  // namespace ql
