// The rows of Parsers, Services and Ports.
#include <algorithm>

#include "core/Trace.h"
#include "rules/db/Columns.h"
#include "rules/db/PolicyRows.h"

namespace ql {
namespace {

// Column Protocol holds the position in this list, counted from 1.
constexpr std::array kStoredProtocols{IpProtocol::Tcp, IpProtocol::Udp, IpProtocol::Icmp};

std::optional<ServiceRow> ReadService(const Rows& rows) {
    const int32_t protocol = rows.Int("Protocol");
    if (protocol < 1 || protocol > std::ssize(kStoredProtocols)) {
        TraceWrite("Invalid Protocol Type:%d\r\n", protocol);
        return std::nullopt;
    }
    return ServiceRow{.id = rows.Int("Services.Id"),
                      .name = rows.Text("Services.Name"),
                      .parserRowId = rows.Int("Parsers.Id"),
                      .protocol = kStoredProtocols[static_cast<size_t>(protocol - 1)],
                      .textual = rows.Bool("Textual"),
                      .deleted = rows.Bool("Deleted")};
}

void AddPortRange(ServiceRow& service, const Rows& rows) {
    if (rows.IsNull("StartPort")) return;
    const int64_t low = rows.Int64("StartPort");
    const int64_t high = rows.Int64("EndPort");
    if (low < 0 || high < low || high > UINT16_MAX) {
        TraceWrite("Error: Invalid port range %d-%d of ServiceID:%d in Ports Table.\r\n", low, high, service.id);
        return;
    }
    service.ranges.push_back({static_cast<uint16_t>(low), static_cast<uint16_t>(high)});
}

}  // namespace

std::vector<CParserEntry> ReadParsers(const Database& database) {
    std::vector<CParserEntry> parsers;
    for (Rows rows = ReadTable(database, "Parsers"); rows.Next();) {
        const int64_t parserId = rows.Int64("QZID");
        if (parserId < 0 || parserId >= int64_t{kParserCount}) {
            TraceWrite("Error: Invalid QZID:%d in Parsers Table.\r\n", parserId);
            continue;
        }
        parsers.push_back({.id = rows.Int("Id"),
                           .parserId = static_cast<ParserId>(parserId),
                           .name = rows.Text("Name"),
                           .queueId = static_cast<int16_t>(rows.Int("QueueID")),
                           .udpBlocking = rows.Bool("UDPBlocking")});
    }
    return parsers;
}

std::vector<ServiceRow> ReadServices(const Database& database) {
    std::vector<ServiceRow> services;
    std::optional<ServiceId> previousId;
    for (Rows rows = ReadTable(database, "ServicesQuery_New"); rows.Next();) {
        const ServiceId id = rows.Int("Services.Id");
        if (std::exchange(previousId, id) != id) {
            if (auto service = ReadService(rows)) services.push_back(std::move(*service));
        }
        if (!services.empty() && services.back().id == id) AddPortRange(services.back(), rows);
    }
    return services;
}

void ServiceRow::WriteToDB(Database& database) {
    const auto storedProtocol = std::ranges::find(kStoredProtocols, protocol) - kStoredProtocols.begin() + 1;
    SaveRow(database, "Services", id,
            {{"Name", name},
             {"ParserId", parserRowId},
             {"Protocol", storedProtocol},
             {"Textual", textual},
             {"Deleted", deleted}});
    DeleteRows(database, "Ports", "ServiceId", id);
    for (const PortRange range : ranges) {
        InsertRow(database, "Ports", {{"ServiceId", id}, {"StartPort", range.low}, {"EndPort", range.high}});
    }
}

}  // namespace ql
