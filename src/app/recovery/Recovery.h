// The work of the program `admin`: makes a workspace whole again after an unclean end. A second run changes nothing.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/Home.h"
#include "platform/Clock.h"

namespace ql {

struct WorkspaceData;

struct RecoveryCounts {
    std::vector<std::string> damagedTables;  ///< set aside, so they start empty
    std::vector<Path> setAsideLogs;          ///< what stood in the place of a log and could not be read, renamed
    std::vector<Path> unreadableFolders;     ///< their leaves are kept and their logs are filed by a later recovery
    size_t cutLogs = 0;
    size_t droppedLeaves = 0;
    size_t filedLogs = 0;

    bool IsComplete() const { return unreadableFolders.empty(); }
};

/// The exit status of `admin` when it did what it could, but a later start must recover the workspace again.
inline constexpr int kRecoveryIncomplete = 3;

/// Logs that stand in the tree and are older than the last save by more than `margin` are taken to be whole.
/// Nothing is deleted: a log that cannot be read is set aside, and its leaf stays without it. Throws Error.
RecoveryCounts RecoverWorkspace(WorkspaceData& data, Duration margin);

/// Takes /tMINUTES, /s or /ss, and /v FOLDER. Throws Error, also when another program is using the workspace.
/// Names on standard output each table and log that it had to set aside, and each folder it could not read, so that
/// the start can tell its user. False when the recovery is incomplete.
bool RunAdmin(const Home& home, std::span<char*> arguments);

}  // namespace ql
