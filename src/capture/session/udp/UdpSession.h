// The base of the sessions of every UDP protocol: each datagram is a fragment, and a long exchange is logged and
// checked in pieces.
#pragma once

#include "capture/session/NSession.h"

namespace ql {

class CUdpSession : public CNSession {
public:
    explicit CUdpSession(Flow& flow) : CNSession(flow) {}

    /// One datagram, never an empty one. Stores it as it is.
    virtual void Update(Direction direction, std::string_view datagram) { StoreFragment(direction, datagram); }
    /// After so many datagrams the session ends, and the next one starts a new session.
    virtual size_t GetMaxPackets() const { return 100; }

protected:
    const ConditionMap& GetConditionMap() const override;
};

}  // namespace ql
