#include "capture/Packet.h"

#include <algorithm>
#include <type_traits>

#include "core/MemoryPool.h"

namespace ql {

static_assert(std::is_trivially_destructible_v<CPacket>);

void PacketDeleter::operator()(CPacket* packet) const {
    pool->Free(packet);
}

PacketPtr CPacket::CopyTo(CMemoryPool& pool) const {
    const size_t size = sizeof(CPacket) + FrameLength();
    void* block = size <= pool.BlockSize() ? pool.Alloc() : pool.AllocOverflow(size);
    if (!block) return nullptr;

    PacketPtr copy(std::construct_at(static_cast<CPacket*>(block), *this), PacketDeleter{&pool});
    const std::span frame(static_cast<uint8_t*>(block) + sizeof(CPacket), FrameLength());
    std::ranges::copy(datagram, std::ranges::copy(linkHeader, frame.begin()).out);

    copy->linkHeader = frame.first(linkHeader.size());
    copy->datagram = frame.last(datagram.size());
    for (ByteView* part : {&copy->payload, &copy->tcp.options, &copy->tcp.payload}) {
        *part = part->empty() ? ByteView{} : copy->datagram.subspan(part->data() - datagram.data(), part->size());
    }
    return copy;
}

}  // namespace ql
