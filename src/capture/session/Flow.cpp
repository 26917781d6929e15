#include "capture/session/Flow.h"

#include "capture/session/SessionTable.h"
#include "rules/Service.h"
#include "store/tables/StationTable.h"

#include <algorithm>
#include <utility>

namespace ql {
namespace {

/// About what a flow's entries in the tables take.
constexpr size_t kTableEntriesCost = 128;
/// About what a reader takes, as a session object with its state.
constexpr size_t kReaderCost = 512;
/// What a flow pays until it is proven: several times what it takes.
constexpr size_t kUnprovenFlowCost = 2048;

}  // namespace

Flow::Flow(SessionTable& table, const CPacket& first)
    : m_table(table),
      m_endpoints{first.protocol, first.client, first.server, first.clientUser},
      m_service(first.service->shared_from_this()),
      m_memory(table.Memory()),
      m_lacksStation(first.lacksStation) {
    ChargeMemory(sizeof(*this), false);
}

void Flow::ClaimStations() {
    if (!std::exchange(m_lacksStation, false)) return;
    const auto claim = [](CStationTable& table, PacketSide& end) {
        if (end.station == kNoStation) end.station = table.AddStation({.ip = end.ip, .mac = end.mac});
    };
    claim(m_table.Context().clients, m_endpoints.client);
    claim(m_table.Context().servers, m_endpoints.server);
}

void Flow::ChargeMemory(size_t ownBytes, bool proven) {
    const size_t cost = ownBytes + kTableEntriesCost + kReaderCost;
    m_memory.Set(proven ? cost : std::max(cost, kUnprovenFlowCost));
}

}  // namespace ql
