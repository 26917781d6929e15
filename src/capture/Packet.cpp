#include "capture/Packet.h"

#include <type_traits>

#include "capture/intake/CopyInto.h"
#include "capture/intake/PacketPages.h"
#include "core/MemoryPool.h"

namespace ql {

static_assert(std::is_trivially_destructible_v<CPacket>);

void PacketDeleter::operator()(CPacket* packet) const {
    pool->Free(packet);
    if (page) page->GiveBack();
}

PacketPtr CPacket::BorrowFrom(PacketPage& page, CMemoryPool& pool) const {
    void* block = pool.Alloc();
    if (!block) return nullptr;
    return PacketPtr(std::construct_at(static_cast<CPacket*>(block), *this), PacketDeleter{&pool, &page});
}

PacketPtr CPacket::CopyTo(CMemoryPool& pool) const {
    const size_t size = sizeof(CPacket) + FrameLength();
    void* block = size <= pool.BlockSize() ? pool.Alloc() : pool.AllocOverflow(size);
    if (!block) return nullptr;

    PacketPtr copy(std::construct_at(static_cast<CPacket*>(block), *this), PacketDeleter{&pool});
    MutableBytes room = MutableBytes(static_cast<uint8_t*>(block), size).subspan(sizeof(CPacket));
    copy->linkHeader = CopyInto(room, linkHeader);
    copy->datagram = CopyInto(room, datagram);
    for (ByteView* part : {&copy->payload, &copy->tcp.options, &copy->tcp.payload}) {
        *part = part->empty() ? ByteView{} : copy->datagram.subspan(part->data() - datagram.data(), part->size());
    }
    return copy;
}

}  // namespace ql
