// Undoes the offloads of today's network cards: hands a frame on as the records that a cable would have carried.
#pragma once

#include <array>

#include "driver/Frame.h"

namespace ql {

class CableForm {
public:
    /// Stores the frame with the marks that `record` bears. Most frames go to the sink straight from where they lie.
    /// Delivered, Damaged, or Dropped when the sink had no room for a piece of it.
    FrameFate Deliver(const Frame& frame, CaptureRecord record, FrameSink& sink);

private:
    ByteView UntaggedLinkHeader(const Frame& frame, Media media);
    MutableBytes Finished(const Frame& frame);
    MutableBytes Join(ByteView headers, ByteView data);
    // Each is false when the sink had no room for a piece.
    bool CutIntoSegments(const Frame& frame, const CaptureRecord& record, FrameSink& sink);
    bool CutIntoFragments(const IpHeader& ip, CaptureRecord record, FrameSink& sink);

    std::array<uint8_t, kEthernetHeaderSize> m_link{};
    std::array<uint8_t, kMaxDatagramSize> m_piece{};
    ByteBuffer m_whole;
};

}  // namespace ql
