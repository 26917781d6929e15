// Deleting logged sessions, and their log files, by client, by service and by age: what the Delete Log Files sheet
// offers, and the deletion itself, which runs on the caller's thread and may take long.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "store/tree/TreeNode.h"

namespace ql {

class CServicesTable;
class CStationTable;
class CTextTable;
class CTreeMDB;

/// A client node of the logged sessions: a station, with one node for each of its users.
struct LogClient {
    StationId station = 0;
    TextId user = 0;
    std::string label;
};

/// A service node: its keys below a client, the tree code first and, in the group of other services, the service.
struct LogService {
    std::vector<int32_t> keys;
    std::string label;
    /// The services of the group, when this is the group of other services.
    std::vector<LogService> members;
};

/// "Delete all": every session, whatever its date.
inline constexpr int kAllDays = -1;

struct LogDeletion {
    std::vector<LogClient> clients;
    /// Each a path of keys as LogService has it.
    std::vector<std::vector<int32_t>> services;
    int days = kAllDays;
};

struct LogDeletionOutcome {
    size_t deleted = 0;
    /// Sessions whose log was open or could not be deleted: they stay listed, and the user is told.
    size_t kept = 0;
    bool stopped = false;
};

/// Hears the share done, 0 to 100; false stops the deletion.
using DeletionProgress = std::function<bool(int percent)>;

std::vector<LogClient> ListLogClients(const CTreeMDB& sessions, const CStationTable& clients,
                                      const CTextTable& userNames);
std::vector<LogService> ListLogServices(const CTreeMDB& sessions, const CServicesTable& services);

/// A day count that a user gave, or that the settings hold: 1 or more. Throws Error otherwise.
int ValidLogDays(int64_t days);

/// Finds each client's nodes when it comes to it, so that a client that has gone since the list was made is passed
/// over, and lets the store's lock go between clients. Throws Error for a day count that is neither kAllDays nor valid.
LogDeletionOutcome DeleteLogs(CTreeMDB& sessions, const LogDeletion& deletion, const DeletionProgress& progress = {});

}  // namespace ql
