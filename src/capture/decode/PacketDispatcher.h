// The analyzer's work for one tracing: takes each record from the pages, decodes, classifies and counts it, and hands
// it to the parser of its service.
#pragma once

#include <array>
#include <functional>
#include <stop_token>

#include "capture/DriverEvents.h"
#include "capture/PacketBatch.h"
#include "capture/decode/PacketStatistics.h"
#include "capture/intake/PacketPages.h"
#include "core/MemoryPool.h"
#include "rules/ParserEntry.h"

namespace ql {

class ServicePorts;

// For one thread. It must outlive the packets that it has handed out.
class PacketDispatcher {
public:
    // Takes a batch for a parser and answers how many of its packets, the last ones, were refused.
    using Post = std::function<size_t(ParserId, PacketBatch)>;

    // Without `post` packets are only counted.
    PacketDispatcher(const CaptureContext& context, CGrabber& grabber, StationUsers& users, Post post);

    // Waits for records, and for room in the parsers' queues. False at a stop request.
    bool ServeNextPage(const std::stop_token& stop);

    size_t ComputeDescLenThreshold() const { return m_statistics.Lengths().ComputeDescLenThreshold(); }

private:
    void RefreshServices();
    void GetNextPacket(const CaptureRecord& record);
    void Dispatch(DecodedFrame& frame);
    void Classify(CPacket& packet) const;
    void ReportBlock(const DecodedFrame& frame);
    void Queue(CPacket& packet);
    PacketPtr Keep(const CPacket& packet);
    void SetLoginUser(CPacket& packet) const;
    void PostBatches();
    void CountUnparsedHandshakes(uint32_t count);

    const CaptureContext& m_context;
    CGrabber& m_grabber;
    const Post m_post;
    const size_t m_descLen;
    CMemoryPool m_pool;   // for packets with a frame of their own
    CMemoryPool m_heads;  // for packets that borrow the frame from its page

    PageRecords m_read;
    uint32_t m_borrowed = 0;  // packets of this read that borrow from its page
    FrameDecoder m_decoder;
    DecodedFrame m_frame;
    PacketStatistics m_statistics;
    const AttackDetector m_attacks{m_context};
    DriverEvents m_events{m_context};

    uint64_t m_servicesRevision = 0;
    std::shared_ptr<const ServicePorts> m_services;
    std::array<std::vector<PacketPtr>, kParserCount> m_gathered;
    std::vector<bool> m_isHandshake;
    TraceThrottle m_complaints;
};

}  // namespace ql
