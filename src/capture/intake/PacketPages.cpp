#include "capture/intake/PacketPages.h"

#include <algorithm>
#include <array>

#include "capture/intake/CopyInto.h"
#include "capture/intake/OverloadValve.h"
#include "core/Trace.h"
#include "platform/ByteReader.h"
#include "platform/Prefetch.h"

namespace ql {
namespace {

constexpr size_t kAlwaysCachedPages = 64;

}  // namespace

// Each record is followed by its link header and its datagram, to which its views point.
struct PacketPages::Page {
    std::array<uint8_t, kPageSize> bytes;
    size_t published;
};

PacketPages::PacketPages(OverloadValve& valve) : m_valve(valve) {}

PacketPages::~PacketPages() = default;

bool PacketPages::StorePacket(const CaptureRecord& record) {
    const size_t size = sizeof record + record.linkHeader.size() + record.datagram.size();
    if (size > kPageSize - m_writeOffset && (size > kPageSize || !AllocPage(record.fromFile))) return false;

    MutableBytes room = std::span(m_writePage->bytes).subspan(m_writeOffset, size);
    MutableBytes frameRoom = room.subspan(sizeof record);
    CaptureRecord stored = record;
    stored.linkHeader = CopyInto(frameRoom, record.linkHeader);
    stored.datagram = CopyInto(frameRoom, record.datagram);
    CopyInto(room, BytesOf(stored));
    m_writeOffset += size;
    return true;
}

void PacketPages::Publish() {
    if (!m_writePage || m_writePage->published == m_writeOffset) return;
    {
        const std::lock_guard lock(m_mutex);
        m_writePage->published = m_writeOffset;
    }
    m_published.notify_one();
}

bool PacketPages::Read(std::vector<CaptureRecord>& records, const std::stop_token& stop) {
    records.clear();
    const ByteView unread = TakeUnread(stop);
    Prefetch(unread);  // another core wrote it
    for (ByteReader in(unread); !in.AtEnd();) {
        const CaptureRecord& record = records.emplace_back(in.Read<CaptureRecord>());
        in.Skip(record.linkHeader.size() + record.datagram.size());
    }
    return !records.empty();
}

bool PacketPages::WaitUntilRead(Duration timeout, const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    return m_readerIdled.wait_for(lock, stop, timeout, [this] { return !m_readerBusy && !HasUnread(); });
}

void PacketPages::ReleaseAllPages() {
    const std::lock_guard lock(m_mutex);
    while (!m_chain.empty()) ReleasePage();
    m_cachedPages.clear();
    m_writePage = nullptr;
    m_writeOffset = kPageSize;
    m_readerBusy = false;
    m_readerIdled.notify_all();
}

bool PacketPages::AllocPage(bool forFile) {
    Publish();
    if (!m_valve.AddPage(kPageSize, forFile)) return false;
    const std::lock_guard lock(m_mutex);
    try {
        if (m_cachedPages.empty()) m_cachedPages.push_back(std::make_unique_for_overwrite<Page>());
        m_chain.push_back(std::move(m_cachedPages.back()));
    } catch (const std::bad_alloc&) {
        TraceWrite("CGrabber::AllocPage(): Low memory tmp=%u\n", 0);
        m_valve.RemovePage(kPageSize);
        return false;
    }
    m_cachedPages.pop_back();
    m_writePage = m_chain.back().get();
    m_writePage->published = m_writeOffset = 0;
    return true;
}

void PacketPages::ReleasePage() {
    m_cachedPages.push_back(std::move(m_chain.front()));
    m_chain.pop_front();
    m_readOffset = 0;
    m_cachedPages.resize(std::min(m_cachedPages.size(), std::max(kAlwaysCachedPages, 2 * m_chain.size())));
    m_valve.RemovePage(kPageSize);
}

bool PacketPages::HasUnread() const {
    if (m_chain.empty()) return false;
    return m_readOffset < m_chain[0]->published || (m_chain.size() > 1 && m_chain[1]->published > 0);
}

ByteView PacketPages::TakeUnread(const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    m_readerBusy = false;
    if (!HasUnread()) m_readerIdled.notify_all();
    if (!m_published.wait(lock, stop, [this] { return HasUnread(); }) || stop.stop_requested()) return {};

    if (m_readOffset == m_chain.front()->published) ReleasePage();
    m_readerBusy = true;
    const Page& page = *m_chain.front();
    return ByteView(page.bytes).first(page.published).subspan(std::exchange(m_readOffset, page.published));
}

}  // namespace ql
