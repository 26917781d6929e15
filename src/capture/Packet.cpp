#include "capture/Packet.h"

#include <array>
#include <span>
#include <type_traits>
#include <utility>

#include "capture/intake/CopyInto.h"
#include "capture/intake/PacketPages.h"
#include "core/MemoryPool.h"

namespace ql {

static_assert(std::is_trivially_destructible_v<CPacket>);

void PacketDeleter::operator()(CPacket* packet) const {
    pool->Free(packet);
    if (page) page->GiveBack();
}

void ReleasePackets(std::vector<PacketPtr>& packets) {
    constexpr size_t kRun = 64;
    std::array<void*, kRun> blocks{};
    size_t blockCount = 0;
    CMemoryPool* pool = nullptr;
    PacketPage* page = nullptr;
    uint32_t lent = 0;
    const auto freeBlocks = [&] { pool->Free(std::span(blocks.data(), std::exchange(blockCount, 0))); };
    const auto giveBack = [&] { page->GiveBack(std::exchange(lent, 0)); };

    for (PacketPtr& packet : packets) {
        if (!packet) continue;
        const PacketDeleter owner = packet.get_deleter();
        if (blockCount != 0 && (owner.pool != pool || blockCount == kRun)) freeBlocks();
        pool = owner.pool;
        blocks[blockCount++] = packet.release();
        if (lent != 0 && owner.page != page) giveBack();
        page = owner.page;
        if (page) ++lent;
    }
    if (blockCount != 0) freeBlocks();
    if (lent != 0) giveBack();
    packets.clear();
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
