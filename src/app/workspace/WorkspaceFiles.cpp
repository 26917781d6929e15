#include "app/workspace/WorkspaceFiles.h"

#include <algorithm>

#include "app/workspace/WorkspaceData.h"
#include "core/Ascii.h"
#include "core/SavedTable.h"
#include "core/Trace.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "store/log/SessionFile.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

constexpr Duration kLogPatience = 10s;

bool IsDataFile(const Path& path) {
    return FindNoCase(path.filename().string(), ".dat") != std::string_view::npos;
}

fs::file_type TypeOf(const fs::directory_entry& entry) {
    std::error_code ignored;
    return entry.symlink_status(ignored).type();
}

bool IsAmong(const Path& path, std::initializer_list<std::string_view> names) {
    return std::ranges::any_of(names,
                               [&](std::string_view name) { return EqualsNoCase(path.filename().string(), name); });
}

/// Works on a file while holding its lock, if it is a log. False when the log stays busy.
template <class Work>
bool WithLogLocked(SessionLogFolder& logs, const fs::directory_entry& entry, Work work) {
    SessionFile log(logs);
    const bool isFile = TypeOf(entry) == fs::file_type::regular;
    if (isFile && log.Open(entry.path(), LogAccess::Read, kLogPatience) == LogOpenResult::Busy) return false;
    return work(log);
}

bool DeleteDirectoryTree(SessionLogFolder& logs, const fs::directory_entry& entry) {
    if (TypeOf(entry) == fs::file_type::directory) {
        for (const fs::directory_entry& inner : ListFolder(entry.path())) DeleteDirectoryTree(logs, inner);
    }
    return WithLogLocked(logs, entry, [&](SessionFile&) {
        std::error_code error;
        fs::remove(entry.path(), error);
        return !error;
    });
}

void CopyPlainFile(const Path& source, const Path& target) {
    if (!MakePrivateFolder(target.parent_path())) throw FileError("create", target.parent_path());
    fs::remove(target);
    const File from = File::Open(source, File::Mode::Read);
    if (!from) throw FileError("read", source);
    const File to = OpenForWriting(target, File::Mode::CreateNew);
    if (!to || !CopyContent(from, to)) throw FileError("write", target);
}

struct CopyCount {
    const CopyProgress& progress;
    uint64_t bytes = 0;
};

void CopyDirectory(SessionLogFolder& logs, const Path& source, const Path& target, CopyCount& count) {
    if (fs::is_symlink(target)) throw Error(Format("%s is a symbolic link", target));
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        const Path copy = target / entry.path().filename();
        if (TypeOf(entry) == fs::file_type::directory) CopyDirectory(logs, entry.path(), copy, count);
        if (TypeOf(entry) != fs::file_type::regular) continue;
        const bool copied = WithLogLocked(logs, entry, [&](SessionFile&) {
            // A session that no rule keeps takes its log with it when it ends.
            std::error_code gone;
            const uint64_t size = entry.file_size(gone);
            if (exists(entry.path())) CopyPlainFile(entry.path(), copy);
            count.bytes += gone ? 0 : size;
            return true;
        });
        if (!copied) throw Error(Format("%s is in use", entry.path()));
        if (count.progress) count.progress(count.bytes);
    }
}

void CheckTarget(const Workspace& source, const Workspace& target) {
    const Path inside = fs::weakly_canonical(target.LogFolder()).lexically_relative(fs::canonical(source.LogFolder()));
    if (*inside.begin() != "..") throw Error("A workspace cannot be copied into itself");
    target.Prepare();
}

}  // namespace

std::vector<fs::directory_entry> ListFolder(const Path& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    for (fs::directory_iterator at(folder, error); at != fs::directory_iterator(); at.increment(error)) {
        entries.push_back(*at);
    }
    return entries;
}

void FileLooseLogs(const Workspace& workspace) {
    for (const fs::directory_entry& entry : ListFolder(workspace.LogFolder())) {
        if (TypeOf(entry) != fs::file_type::regular || IsDataFile(entry.path())) continue;
        const LogId id = std::max(SessionLogFolder::IdOfFile(entry.path()), 0);
        const Path folder = workspace.LogFolder() / std::to_string(id / SessionLogFolder::kFilesPerFolder);
        const Path target = folder / entry.path().filename();
        std::error_code error;
        if (MakePrivateFolder(folder) && !exists(target, error)) fs::rename(entry.path(), target, error);
    }
}

bool DeleteSessionLogFiles(SessionLogFolder& logs) {
    bool allGone = true;
    for (const fs::directory_entry& entry : ListFolder(logs.GetWorkspace())) {
        if (TypeOf(entry) == fs::file_type::directory || !IsDataFile(entry.path())) {
            allGone &= DeleteDirectoryTree(logs, entry);
        }
    }
    return allGone;
}

void DeleteDataFiles(const Workspace& workspace, bool all) {
    for (const fs::directory_entry& entry : ListFolder(workspace.LogFolder())) {
        const bool spared = !all && IsAmong(entry.path(), {"Clients.dat", "Servers.dat", "EMAddr.dat"});
        // The journal holds entries that the rules database has not taken yet.
        if (!IsDataFile(entry.path()) || spared || IsAmong(entry.path(), {"TmpUrlList.dat"})) continue;
        std::error_code ignored;
        fs::remove(entry.path(), ignored);
    }
}

void ClearSessionData(const Workspace& workspace) {
    for (const char* name :
         {"Sessions.dat", "Blocks.dat", "Misc.dat", "RecentSrv.dat", "NewAct.dat", "AlView.dat", "SVView.dat"}) {
        std::error_code ignored;
        fs::remove(workspace.LogFolder() / name, ignored);
    }
}

void CopyWorkspace(WorkspaceData& data, const Path& target, WorkspaceParts parts, const CopyProgress& progress) {
    const Workspace& source = data.workspace;
    const Workspace copy(target);
    try {
        CheckTarget(source, copy);
        data.logs.FlushOpenLogs();
        CopyCount count{progress};
        if (parts.logs) CopyDirectory(data.logs, source.LogFolder(), copy.LogFolder(), count);
        if (parts.rules) CopyPlainFile(source.RulesFile(), copy.RulesFile());
        if (parts.tables) data.Save(copy.LogFolder());
        const Path statistics = source.StatisticsFolder() / "StatDB.mdb";
        if (parts.statistics && !source.IsViewing() && exists(statistics)) {
            // The statistics loader writes the database under this lock; a copy taken meanwhile would be torn.
            const FileLock loading = FileLock::Acquire(statistics);
            CopyPlainFile(statistics, copy.StatisticsFolder() / statistics.filename());
        }
    } catch (const Error&) {
        throw;
    } catch (const std::filesystem::filesystem_error& error) {
        if (error.code() == std::errc::no_space_on_device) throw DiskFull(error.what());
        throw Error(error.what());
    }
}

bool SaveWorkspaceAs(WorkspaceData& data, const Path& target, WorkspaceParts parts) {
    if (target.empty()) return false;
    try {
        CopyWorkspace(data, target, parts);
        return true;
    } catch (const Error& error) {
        TraceWrite("The workspace was not saved as %s: %s", target, error.what());
        return false;
    }
}

}  // namespace ql
