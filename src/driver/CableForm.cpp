#include "driver/CableForm.h"

#include <algorithm>

#include "core/Checksum.h"
#include "driver/FrameWriter.h"

namespace ql {
namespace {

// Fragments are joined again before anyone takes a copy of them, so few of them are best: each carries as much as
// three full TCP segments on Ethernet.
constexpr size_t kSegmentData = kEthernetMtu - kIpHeaderSize - kTcpHeaderSize;
constexpr size_t kFragmentData = 3 * kSegmentData / IpHeader::kFragmentUnit * IpHeader::kFragmentUnit;

uint8_t FlagsOfPiece(uint8_t flags, bool isFirst, bool isLast) {
    if (!isFirst) flags &= ~(TcpFlag::kSyn | TcpFlag::kUrg | TcpFlag::kCwr);
    if (!isLast) flags &= ~(TcpFlag::kFin | TcpFlag::kRst | TcpFlag::kPsh);
    return flags;
}

// A block is reported once, and its report closes the session: the last piece bears it.
bool StorePiece(CaptureRecord record, ByteView datagram, bool isLast, FrameSink& sink) {
    record.datagram = datagram;
    if (!isLast) {
        record.match = kNoDriverMatch;
        record.netGameHit = NetGame::None;
    }
    return sink.StorePacket(record);
}

FrameFate FateOf(bool stored) {
    return stored ? FrameFate::Delivered : FrameFate::Dropped;
}

// Only what may be parsed is worth the sum; pieces and fragments are left to the analyzer.
ChecksumVerdict CheckTransport(const Frame& frame, const CaptureRecord& record) {
    if (record.statisticsOnly) return ChecksumVerdict::Unchecked;
    // A datagram that was finished here is read anew.
    const bool asCaptured = record.datagram.data() == frame.ip.header.data();
    const auto ip = asCaptured ? std::optional(frame.ip) : ReadIpHeader(record.datagram);
    if (!ip || ip->IsFragment()) return ChecksumVerdict::Unchecked;
    return HasRightTransportChecksum(*ip) ? ChecksumVerdict::Right : ChecksumVerdict::Wrong;
}

}  // namespace

FrameFate CableForm::Deliver(const Frame& frame, CaptureRecord record, FrameSink& sink) {
    record.linkHeader = UntaggedLinkHeader(frame, record.media);
    record.datagram = frame.ip.Datagram();
    const bool fits = record.datagram.size() <= kMaxDatagramSize;
    if (!fits && !frame.HasSoundIpChecksum()) return FrameFate::Damaged;
    if (!fits && frame.tcp && !frame.ip.IsFragment()) return FateOf(CutIntoSegments(frame, record, sink));

    if (frame.HasUnfinishedChecksum() || frame.ip.totalLength == 0) record.datagram = Finished(frame);
    if (fits) {
        record.transportChecksum = CheckTransport(frame, record);
        return FateOf(sink.StorePacket(record));
    }
    const auto ip = ReadIpHeader(record.datagram);
    return ip ? FateOf(CutIntoFragments(*ip, record, sink)) : FrameFate::Damaged;
}

ByteView CableForm::UntaggedLinkHeader(const Frame& frame, Media media) {
    if (media != Media::Ethernet || frame.link.tags.IsEmpty()) return frame.raw.bytes.first(frame.link.size);
    std::ranges::copy(frame.raw.bytes.first(kEthernetAddressesSize), m_link.begin());
    PutField16(m_link, kEthernetAddressesSize, kEtherTypeIpv4);
    return m_link;
}

MutableBytes CableForm::Finished(const Frame& frame) {
    const ByteView datagram = frame.ip.Datagram();
    m_whole.assign(datagram.begin(), datagram.end());
    if (frame.ip.totalLength == 0 || frame.ip.checksum == 0) FinishIpHeader(m_whole);
    if (frame.HasUnfinishedChecksum()) FinishTransportChecksum(m_whole);
    return m_whole;
}

MutableBytes CableForm::Join(ByteView headers, ByteView data) {
    std::copy(data.begin(), data.end(), std::copy(headers.begin(), headers.end(), m_piece.begin()));
    return MutableBytes(m_piece).first(headers.size() + data.size());
}

bool CableForm::CutIntoSegments(const Frame& frame, const CaptureRecord& record, FrameSink& sink) {
    const TcpHeader& tcp = *frame.tcp;
    const ByteView headers = record.datagram.first(record.datagram.size() - tcp.payload.size());
    const bool intact = frame.IsIntact();
    uint16_t identification = frame.ip.identification;

    // Segments as the cable carries them. Each fits the analyzer's smallest packet block, so that none of them costs
    // an allocation of its own.
    const size_t segmentData = kEthernetMtu - headers.size();
    bool stored = true;
    for (size_t offset = 0; offset < tcp.payload.size(); offset += segmentData) {
        const ByteView data = tcp.payload.subspan(offset, std::min(segmentData, tcp.payload.size() - offset));
        const bool isLast = offset + data.size() == tcp.payload.size();
        const size_t numbersBefore = offset + (offset > 0 && tcp.Has(TcpFlag::kSyn) ? 1 : 0);

        const MutableBytes piece = Join(headers, data);
        const MutableBytes segment = piece.subspan(frame.ip.header.size());
        PutField16(piece, HeaderField::kIpIdentification, identification++);
        PutField32(segment, HeaderField::kTcpSequence, tcp.sequence + static_cast<uint32_t>(numbersBefore));
        segment[HeaderField::kTcpFlags] = FlagsOfPiece(tcp.flags, offset == 0, isLast);
        FinishIpHeader(piece);
        FinishTransportChecksum(piece);
        if (!intact) segment[HeaderField::kTcpChecksum] ^= 1;
        stored &= StorePiece(record, piece, isLast, sink);
    }
    return stored;
}

// Each bears the marks, for they are read only once the datagram is whole again.
bool CableForm::CutIntoFragments(const IpHeader& ip, CaptureRecord record, FrameSink& sink) {
    bool stored = true;
    for (size_t offset = 0; offset < ip.payload.size(); offset += kFragmentData) {
        const ByteView data = ip.payload.subspan(offset, std::min(kFragmentData, ip.payload.size() - offset));
        const bool isLast = offset + data.size() == ip.payload.size();
        const uint16_t more = !isLast || ip.MoreFragments() ? IpHeader::kMoreFragments : 0;

        const MutableBytes piece = Join(ip.header, data);
        PutField16(piece, HeaderField::kIpFragmentWord,
                   static_cast<uint16_t>(more | (ip.FragmentOffset() + offset) / IpHeader::kFragmentUnit));
        FinishIpHeader(piece);
        record.datagram = piece;
        stored &= sink.StorePacket(record);
    }
    return stored;
}

}  // namespace ql
