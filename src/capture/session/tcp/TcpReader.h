// What a TCP connection feeds: as a rule one CTcpSession. A protocol that makes a session of each exchange implements
// this itself, constructs its CTcpSessions on the connection as it goes, and calls `CloseData` on each when it is over.
#pragma once

#include "capture/session/Direction.h"
#include "platform/Clock.h"

#include <string_view>

namespace ql {

class TcpReader {
public:
    virtual ~TcpReader() = default;

    /// The next bytes of one side, in order and never empty. Nothing has been stored or checked yet.
    virtual void Update(Direction direction, std::string_view bytes) = 0;
    /// The peer got `length` bytes that the capture missed.
    virtual void OnGap(Direction direction, uint64_t length) = 0;
    /// The last call: the connection was closed, reset or blocked, or has timed out. Every session must be closed.
    virtual void OnConnectionEnded() = 0;

    /// How long the connection may be idle.
    virtual Duration GetTimeout() const = 0;
};

}  // namespace ql
