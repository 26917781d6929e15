// How a session has its connection cut off.
#pragma once

#include "capture/session/SessionEndpoints.h"
#include "driver/BlockFrames.h"

namespace ql {

struct BlockOrder {
    const SessionEndpoints& endpoints;
    const CService& service;
    EventId event;
    uint8_t adapter;
    BlockFrames frames;  ///< the message and the resets
};

class ConnectionBlocker {
public:
    virtual ~ConnectionBlocker() = default;

    /// From any parser's thread. Sends the frames, keeps the connection from going on, and files it under the blocked
    /// sessions. False when nothing could be sent.
    virtual bool Block(const BlockOrder& order) = 0;
};

}  // namespace ql
