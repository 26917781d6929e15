#include "app/logs/LogDeletion.h"

#include <limits>

#include "core/Format.h"
#include "core/ProtocolNames.h"
#include "platform/Error.h"
#include "rules/ServicesTable.h"
#include "store/tables/StationTable.h"
#include "store/tables/TextTable.h"
#include "store/tree/TreeMDB.h"

namespace ql {
namespace {

constexpr Ordering kByService = SessionsOrdering::kServices;
constexpr Ordering kByClient = SessionsOrdering::kClients;

std::string ProtocolLabel(TreeCode code) {
    const std::string name(GetProtocolName(SessionType{code.Protocol()}));
    return code.IsActivityLog() ? name + " sessions" : name;
}

/// The client's nodes as they stand now; a station has one for each of its users.
std::vector<NodeId> NodesOf(const CTreeMDB& sessions, const LogClient& client) {
    std::vector<NodeId> found;
    const std::vector<NodeId> top = sessions.ListChildren(kRootNode, kByClient);
    for (const NodeInfo& node : sessions.GetNodes(top, kByClient)) {
        if (node.values.key == client.station && node.values.detail == client.user) found.push_back(node.id);
    }
    return found;
}

}  // namespace

std::vector<LogClient> ListLogClients(const CTreeMDB& sessions, const CStationTable& clients,
                                      const CTextTable& userNames) {
    std::vector<LogClient> listed;
    const std::vector<NodeId> top = sessions.ListChildren(kRootNode, kByClient);
    for (const NodeInfo& node : sessions.GetNodes(top, kByClient)) {
        const StationId station = node.values.key;
        const TextId user = node.values.detail;
        std::string label = clients.GetNameById(station);
        if (user > 0) label += " (" + userNames.GetText(user) + ")";
        listed.push_back({station, user, std::move(label)});
    }
    return listed;
}

std::vector<LogService> ListLogServices(const CTreeMDB& sessions, const CServicesTable& services) {
    std::vector<LogService> listed;
    const std::vector<NodeId> top = sessions.ListChildren(kRootNode, kByService);
    for (const NodeInfo& node : sessions.GetNodes(top, kByService)) {
        const TreeCode code{node.values.key};
        LogService& service = listed.emplace_back(LogService{{code.value}, ProtocolLabel(code), {}});
        if (SessionType{code.Protocol()} != SessionType::Other) continue;
        const std::vector<NodeId> members = sessions.ListChildren(node.id, kByService);
        for (const NodeInfo& member : sessions.GetNodes(members, kByService)) {
            const ServicePtr known = services.FindById(member.values.key);
            service.members.push_back(
                {{code.value, member.values.key}, known ? known->name : Format("Service %d", member.values.key), {}});
        }
    }
    return listed;
}

int ValidLogDays(int64_t days) {
    if (days < 1 || days > std::numeric_limits<int32_t>::max()) {
        throw Error(Format("The number of days must lie between 1 and %d.", std::numeric_limits<int32_t>::max()));
    }
    return static_cast<int>(days);
}

LogDeletionOutcome DeleteLogs(CTreeMDB& sessions, const LogDeletion& deletion, const DeletionProgress& progress) {
    const int days = deletion.days == kAllDays ? kAllDays : ValidLogDays(deletion.days);
    sessions.Flush();
    LogDeletionOutcome outcome;
    const size_t steps = std::max<size_t>(1, deletion.clients.size() * deletion.services.size());
    size_t step = 0;
    for (const LogClient& client : deletion.clients) {
        for (const std::vector<int32_t>& keys : deletion.services) {
            const auto told = [&](size_t done, size_t total) {
                const size_t share = total == 0 ? 0 : 100 * done / total;
                return !progress || progress(static_cast<int>((100 * step + share) / steps));
            };
            for (const NodeId node : NodesOf(sessions, client)) {
                const DeleteResult result = sessions.DeleteSessions(kByClient, node, keys, days, told);
                outcome.deleted += result.deleted;
                outcome.kept += result.kept;
            }
            ++step;
            if (progress && !progress(static_cast<int>(100 * step / steps))) {
                outcome.stopped = true;
                return outcome;
            }
        }
    }
    return outcome;
}

}  // namespace ql
