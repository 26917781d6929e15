#include "capture/session/Flow.h"

#include "capture/session/SessionTable.h"
#include "rules/Service.h"
#include "store/tables/StationTable.h"

#include <utility>

namespace ql {
namespace {

/// About what a flow, its session and their table entries take. One that has no session yet pays the same, so that a
/// SYN flood never really fills the budget.
constexpr size_t kEmptyFlowCost = 1536;

}  // namespace

Flow::Flow(SessionTable& table, const CPacket& first)
    : m_table(table),
      m_endpoints{first.protocol, first.client, first.server, first.clientUser},
      m_service(first.service->shared_from_this()),
      m_memory(table.Memory()),
      m_lacksStation(first.lacksStation) {
    ChargeMemory(0);
}

void Flow::ClaimStations() {
    if (!std::exchange(m_lacksStation, false)) return;
    const auto claim = [](CStationTable& table, PacketSide& end) {
        if (end.station == kNoStation) end.station = table.AddStation({.ip = end.ip, .mac = end.mac});
    };
    claim(m_table.Context().clients, m_endpoints.client);
    claim(m_table.Context().servers, m_endpoints.server);
}

void Flow::ChargeMemory(size_t heldBytes) {
    m_memory.Set(kEmptyFlowCost + heldBytes);
}

}  // namespace ql
