// Turns what was blocked, by the driver or by a session, into alerts and records of the blocked sessions.
#pragma once

#include <string_view>

#include "capture/CaptureContext.h"
#include "capture/Packet.h"
#include "capture/session/tcp/ConnectionBlocker.h"
#include "core/Trace.h"
#include "driver/CaptureRecord.h"

namespace ql {

struct ActionPacket;

// Any thread may call it.
class DriverEvents final : public ConnectionBlocker {
public:
    explicit DriverEvents(const CaptureContext& context) : m_context(context) {}

    // The packet hit the event's blocker in the driver: the event's action runs.
    void HandleDriverEvent(EventId event, const CPacket& packet);
    void HandleNetGameBlocker(NetGame game, const CPacket& packet) const;

    // The session runs the event's action itself, so this only files the record.
    bool Block(const BlockOrder& order) override;

private:
    enum class Blocker { Driver = 0, Session = 1 };  // as the blocked tree keeps it

    void Report(Blocker blocker, EventId event, const CPacket& packet);
    bool FindAction(Blocker blocker, ActionPacket& alert);
    ActionPacket Describe(EventId event, const CPacket& packet) const;
    bool DescribeRequest(std::string_view request, ActionPacket& alert) const;

    const CaptureContext m_context;
    TraceThrottle m_complaints{1s};
};

}  // namespace ql
