// Packets that travel to one parser together, so that its queue is locked and its thread woken once for them all.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "capture/Packet.h"

namespace ql {

class OverloadValve;

// A batch's share of the capture memory limit, given back when the ticket is destroyed.
struct BacklogReturn {
    size_t bytes = 0;
    void operator()(OverloadValve* valve) const;
};
using BacklogTicket = std::unique_ptr<OverloadValve, BacklogReturn>;

// Destroy it as soon as it is parsed: until then it holds back the capture, and the analyzer counts it as unfinished.
struct PacketBatch {
    BacklogTicket ticket{};  // first, so that it is given back after the packets
    std::vector<PacketPtr> packets{};
};

}  // namespace ql
