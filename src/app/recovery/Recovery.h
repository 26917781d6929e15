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
    size_t deletedLogs = 0;
    size_t cutLogs = 0;
    size_t droppedLeaves = 0;
    size_t filedLogs = 0;
};

/// Logs that stand in the tree and are older than the last save by more than `margin` are taken to be whole.
/// Throws Error.
RecoveryCounts RecoverWorkspace(WorkspaceData& data, Duration margin);

/// Takes /tMINUTES, /s or /ss, and /v FOLDER. Throws Error, also when another program is using the workspace.
/// Names on standard output each table that it had to set aside, so that the start can tell its user.
void RunAdmin(const Home& home, std::span<char*> arguments);

}  // namespace ql
