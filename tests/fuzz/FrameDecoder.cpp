// A series of frames, each after its media and length, goes through one decoder and its fragment table.
#include <cstdlib>

#include "capture/decode/FrameDecoder.h"
#include "core/Checksum.h"
#include "core/MemoryPool.h"
#include "driver/FrameWriter.h"
#include "platform/ByteReader.h"

namespace {

// Chance would hardly ever get past the header checksum.
void MendHeaderChecksum(ql::MutableBytes datagram) {
    using namespace ql;
    const auto ip = ReadIpHeader(datagram);
    if (!ip) return;
    // The checksum is defined over a header whose own checksum field is zero, so the field is
    // cleared before the sum is taken.
    PutField16(datagram, HeaderField::kIpChecksum, 0);
    PutField16(datagram, HeaderField::kIpChecksum, InetChecksum(ip->header));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ql;
    // New for each input, so that fragments left over from one cannot join those of the next and a
    // failure can be repeated from its input alone.
    FrameDecoder decoder;
    CMemoryPool pool(sizeof(CPacket) + 64, 1);
    for (ByteReader in({data, size}); !in.AtEnd();) {
        const auto media = static_cast<Media>(in.U8() % 4);
        ByteBuffer bytes = ToBuffer(in.Bytes(in.U8()));
        // A link header that cannot be read does not drop the frame: the size of a default
        // LinkHeader is used instead.
        const size_t linkSize = ReadLinkHeader(media, bytes).value_or(LinkHeader{}).size;
        const MutableBytes datagram = std::span(bytes).subspan(linkSize);
        MendHeaderChecksum(datagram);

        DecodedFrame frame;
        const CaptureRecord record{.media = media, .linkHeader = ByteView(bytes).first(linkSize), .datagram = datagram};
        if (decoder.Decode(record, frame) != DecodeOutcome::Decoded) continue;
        HasRightTransportChecksum(frame.ip);
        // A decoded frame must be a whole datagram, no longer a fragment, and its copy in the pool
        // must have the same payload.
        if (frame.ip.IsFragment() || AsText(frame.packet.CopyTo(pool)->payload) != AsText(frame.packet.payload)) {
            std::abort();
        }
    }
    return 0;
}
