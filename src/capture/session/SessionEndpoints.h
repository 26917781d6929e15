// Who talks to whom in a session, as its first packet showed.
#pragma once

#include "capture/Packet.h"

namespace ql {

struct SessionEndpoints {
    IpProtocol protocol = IpProtocol::Tcp;
    PacketSide client;
    PacketSide server;
    TextId clientUser = 0;  ///< who is logged on at the client; 0 when nobody is known
};

}  // namespace ql
