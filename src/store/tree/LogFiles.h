// Finds and deletes the log of a session tree's leaf, be it a session log file or one of the older
// per-protocol layout.
#pragma once

#include <filesystem>
#include <optional>

#include "store/tree/TreeNode.h"

namespace ql {

class SessionLogFolder;

struct SessionLogPath {
    std::filesystem::path path;
    bool olderLayout = false;  ///< else it is opened with SessionFile::OpenById
};

/// Nothing when the leaf has no log or the log is gone.
std::optional<SessionLogPath> GetSessionLogPath(const SessionLogFolder& logs, LogId id, TreeCode code);

/// False when the log stays because it is in use or cannot be deleted. A log that does not exist counts as deleted,
/// and so does one that will go with the last of its children.
bool DeleteSessionLog(SessionLogFolder& logs, LogId id, TreeCode code);

}  // namespace ql
