#include "capture/decode/PacketDispatcher.h"

#include <algorithm>

#include "capture/Grabber.h"
#include "capture/TcpSessionCounters.h"
#include "rules/RulesDB.h"
#include "store/tables/LoginUserTable.h"

namespace ql {
namespace {

// The parsers' queues may be full when a whole page of the shortest frames is added to them.
uint32_t PoolBlockCount(size_t queueLimit, size_t blockSize) {
    constexpr size_t kMostRecordsInPage = PacketPages::kPageSize / (sizeof(CaptureRecord) + kIpHeaderSize);
    return static_cast<uint32_t>(queueLimit / blockSize + kMostRecordsInPage);
}

bool IsHandshakeReply(const CPacket& packet) {
    return packet.tcp.Has(TcpFlag::kSyn | TcpFlag::kAck);
}

bool HasRightChecksum(const DecodedFrame& frame) {
    switch (frame.record.transportChecksum) {
        case ChecksumVerdict::Right:
            return true;
        case ChecksumVerdict::Wrong:
            return false;
        case ChecksumVerdict::Unchecked:
            break;
    }
    return HasRightTransportChecksum(frame.ip);
}

// Only what may be parsed is worth the cost of checking.
bool VerifyChecksum(const DecodedFrame& frame) {
    const bool unknownPorts = !frame.packet.service && frame.packet.protocol != IpProtocol::Icmp;
    return frame.record.statisticsOnly || frame.broadcast || unknownPorts || HasRightChecksum(frame);
}

}  // namespace

PacketDispatcher::PacketDispatcher(const CaptureContext& context, CGrabber& grabber, StationUsers& users, Post post)
    : m_context(context),
      m_grabber(grabber),
      m_post(std::move(post)),
      m_descLen(ReadThrPckDescLen(context.settings)),
      m_pool(sizeof(CPacket) + m_descLen, PoolBlockCount(grabber.Valve().QueueLimit(), sizeof(CPacket) + m_descLen)),
      m_heads(sizeof(CPacket), PoolBlockCount(grabber.Valve().QueueLimit(), sizeof(CPacket) + m_descLen)),
      m_statistics(context, grabber, users, m_descLen) {}

bool PacketDispatcher::ServeNextPage(const std::stop_token& stop) {
    if (!m_grabber.Pages().Read(m_read, stop) || !m_grabber.Valve().WaitForQueueRoom(stop)) return false;
    RefreshServices();
    for (const CaptureRecord& record : m_read.records) GetNextPacket(record);
    // Before any of them can be given back.
    if (m_borrowed != 0) m_read.lender->Lend(std::exchange(m_borrowed, 0));
    m_statistics.FlushActivity();
    PostBatches();
    return true;
}

void PacketDispatcher::RefreshServices() {
    const CServicesTable& table = m_context.rules.Services();
    const uint64_t revision = table.Revision();
    if (std::exchange(m_servicesRevision, revision) != revision || !m_services) m_services = table.Ports();
}

void PacketDispatcher::GetNextPacket(const CaptureRecord& record) {
    switch (m_decoder.Decode(record, m_frame)) {
        case DecodeOutcome::Decoded:
            return Dispatch(m_frame);
        case DecodeOutcome::FragmentOverlap:
            return m_attacks.ReportFragmentOverlap(m_frame.packet);
        case DecodeOutcome::Malformed:
        case DecodeOutcome::WrongChecksum:
            return m_grabber.CountRejected(FrameFate::Damaged, 1);
        case DecodeOutcome::FragmentKept:
            return;
    }
}

void PacketDispatcher::Dispatch(DecodedFrame& frame) {
    CPacket& packet = frame.packet;
    Classify(packet);
    if (packet.protocol == IpProtocol::Icmp) m_attacks.CheckSmurf(frame);

    bool mayParse = m_post && packet.service;
    if (packet.driverMatch) {
        ReportBlock(frame);
    } else if (VerifyChecksum(frame)) {
        mayParse &= m_statistics.UpdateStat(frame);
    } else {
        return m_grabber.CountRejected(FrameFate::Damaged, 1);
    }
    if (frame.record.statisticsOnly) return;

    if (IsHandshakeReply(packet)) {
        ++m_context.tcpCounters.queued;
        if (!mayParse) CountUnparsedHandshakes(1);
    }
    if (mayParse) Queue(packet);
}

void PacketDispatcher::Classify(CPacket& packet) const {
    const auto hit = m_services->Find(packet.protocol, packet.client.port, packet.server.port);
    packet.service = hit.service;
    if (hit.service && !hit.fromClient) {
        std::swap(packet.client, packet.server);
        packet.fromClient = false;
    }
}

void PacketDispatcher::ReportBlock(const DecodedFrame& frame) {
    const CaptureRecord& record = frame.record;
    if (record.netGameHit != NetGame::None) m_events.HandleNetGameBlocker(record.netGameHit, frame.packet);
    if (record.match != kNoDriverMatch) m_events.HandleDriverEvent(record.match, frame.packet);
}

void PacketDispatcher::Queue(CPacket& packet) {
    const auto parser = static_cast<size_t>(packet.service->parser.parserId);
    if (parser >= kParserCount) {
        if (m_complaints.Allow()) TraceWrite("Error: Invalid ParseID:%d in GetNextPacket.\r\n", parser);
        return;
    }
    SetLoginUser(packet);
    if (PacketPtr kept = Keep(packet)) {
        m_gathered[parser].push_back(std::move(kept));
    } else {
        m_grabber.CountRejected(FrameFate::Dropped, 1);
    }
}

// A frame that is still where the driver stored it is not copied again; a datagram joined from fragments is.
PacketPtr PacketDispatcher::Keep(const CPacket& packet) {
    PacketPage* page = m_read.lender;
    if (!page || !page->Holds(packet.linkHeader) || !page->Holds(packet.datagram)) return packet.CopyTo(m_pool);
    PacketPtr kept = packet.BorrowFrom(*page, m_heads);
    if (kept) ++m_borrowed;
    return kept;
}

void PacketDispatcher::SetLoginUser(CPacket& packet) const {
    if (const auto login = m_context.loginUsers.FindUser(packet.client.station)) packet.clientUser = login->user;
}

void PacketDispatcher::PostBatches() {
    for (size_t parser = 0; parser < kParserCount; ++parser) {
        std::vector<PacketPtr>& gathered = m_gathered[parser];
        if (gathered.empty()) continue;

        // The packets are the parser's once posted, so what must be known of refused ones is noted first.
        size_t bytes = 0;
        m_isHandshake.clear();
        for (const PacketPtr& packet : gathered) {
            bytes += std::max(m_pool.BlockSize(), sizeof(CPacket) + packet->FrameLength());
            m_isHandshake.push_back(IsHandshakeReply(*packet));
        }
        PacketBatch batch{m_grabber.Valve().AddQueued(bytes),
                          {std::move_iterator(gathered.begin()), std::move_iterator(gathered.end())}};
        gathered.clear();

        if (const size_t refused = m_post(static_cast<ParserId>(parser), std::move(batch))) {
            m_grabber.CountRejected(FrameFate::Dropped, refused);
            CountUnparsedHandshakes(std::count(m_isHandshake.end() - refused, m_isHandshake.end(), true));
        }
    }
}

void PacketDispatcher::CountUnparsedHandshakes(uint32_t count) {
    m_context.tcpCounters.started += count;
    m_context.tcpCounters.ended += count;
}

}  // namespace ql
