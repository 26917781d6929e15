// Moving, deleting and copying the files of a workspace. Symbolic links are never followed.
#pragma once

#include <functional>

#include "core/Workspace.h"

namespace ql {

class SessionLogFolder;
struct WorkspaceData;

/// Everything directly in the folder; nothing when it is missing.
std::vector<std::filesystem::directory_entry> ListFolder(const Path& folder);

/// Moves the logs that lie directly in the log folder into their numbered subfolders.
void FileLooseLogs(const Workspace& workspace);

/// False when something stayed.
bool DeleteSessionLogFiles(SessionLogFolder& logs);
/// Without `all` the station and e-mail address tables stay.
void DeleteDataFiles(const Workspace& workspace, bool all);
/// Deletes the saved trees and lists of a run that leaves nothing to keep.
void ClearSessionData(const Workspace& workspace);

struct WorkspaceParts {
    bool logs = true;
    bool rules = true;
    bool tables = true;
    bool statistics = true;
};

/// Told the bytes of session logs copied so far.
using CopyProgress = std::function<void(uint64_t copied)>;

/// Copies the workspace into another folder, never into itself. Throws Error, or DiskFull.
void CopyWorkspace(WorkspaceData& data, const Path& target, WorkspaceParts parts, const CopyProgress& progress = {});
/// The same, false with the reason in the trace log.
bool SaveWorkspaceAs(WorkspaceData& data, const Path& target, WorkspaceParts parts);

}  // namespace ql
