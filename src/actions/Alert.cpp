#include "actions/Alert.h"

#include "outbox/OutBox.h"

namespace ql {

bool Alert::IsAboutOwnDelivery() const {
    const ActionPacket& packet = Packet();
    return m_services.outbox.IsOwnSession({packet.clientIp, packet.clientPort}, {packet.serverIp, packet.serverPort});
}

}  // namespace ql
