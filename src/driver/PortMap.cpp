#include "driver/PortMap.h"

namespace ql {

void PortMap::Add(IpProtocol protocol, PortRange range, uint32_t index) {
    if (!HasPorts(protocol)) return;
    for (size_t port = range.low; port <= range.high; ++port) m_indexes[Slot(protocol, port)] = index;
}

}  // namespace ql
