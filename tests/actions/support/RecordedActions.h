// An ActionSink that only keeps what is posted to it.
#pragma once

#include <vector>

#include "actions/ActionPacket.h"
#include "platform/Locked.h"

namespace ql {

class RecordedActions : public ActionSink {
public:
    bool AddAction(ActionPacket packet) override {
        m_packets.With([&](std::vector<ActionPacket>& packets) { packets.push_back(std::move(packet)); });
        return true;
    }

    std::vector<ActionPacket> Packets() const { return m_packets.Get(); }

private:
    Locked<std::vector<ActionPacket>> m_packets;
};

}  // namespace ql
