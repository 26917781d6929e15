#include "capture/session/Flow.h"

#include "capture/session/SessionTable.h"
#include "rules/Service.h"

namespace ql {
namespace {

/// About what a flow, its session and their table entries take.
constexpr size_t kEmptyFlowCost = 1536;

}  // namespace

Flow::Flow(SessionTable& table, const CPacket& first)
    : m_table(table),
      m_endpoints{first.protocol, first.client, first.server, first.clientUser},
      m_service(first.service->shared_from_this()),
      m_memory(table.Memory()) {
    ChargeMemory(0);
}

void Flow::ChargeMemory(size_t heldBytes) {
    m_memory.Set(kEmptyFlowCost + heldBytes);
}

}  // namespace ql
