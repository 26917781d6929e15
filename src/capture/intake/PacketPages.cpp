#include "capture/intake/PacketPages.h"

#include <algorithm>
#include <array>

#include "capture/intake/CopyInto.h"
#include "capture/intake/OverloadValve.h"
#include "core/Trace.h"
#include "platform/ByteReader.h"

namespace ql {
namespace {

constexpr size_t kAlwaysCachedPages = 64;
// A record's header, its link header and the IP and transport headers after it: what the analyzer reads of a frame.
constexpr size_t kHeadBytes = sizeof(CaptureRecord) + 128;
// How far ahead of the frames that it stores the writer asks for the page's lines: a few frames, so that the lines
// arrive while it decodes and judges them.
constexpr size_t kWriteAhead = 4096;

}  // namespace

bool PacketPage::Holds(ByteView bytes) const {
    const std::less_equal<> notAfter;
    return notAfter(m_bytes.data(), bytes.data()) && notAfter(bytes.data() + bytes.size(), m_bytes.data() + kSize);
}

void PacketPage::GiveBack(uint32_t count) {
    if (m_holds.fetch_sub(count, std::memory_order_acq_rel) == count) m_owner.Recycle(*this);
}

PacketPages::PacketPages(OverloadValve& valve) : m_valve(valve) {}

PacketPages::~PacketPages() = default;

bool PacketPages::StorePacket(const CaptureRecord& record) {
    const size_t size = sizeof record + record.linkHeader.size() + record.datagram.size();
    if (size > kPageSize - m_writeOffset && (size > kPageSize || !AllocPage(record.fromFile))) return false;

    MutableBytes room = std::span(m_writePage->m_bytes).subspan(m_writeOffset, size);
    MutableBytes frameRoom = room.subspan(sizeof record);
    CaptureRecord stored = record;
    stored.linkHeader = CopyInto(frameRoom, record.linkHeader);
    stored.datagram = CopyInto(frameRoom, record.datagram);
    CopyInto(room, BytesOf(stored));
    m_writePage->m_starts[m_writePage->m_records++] = static_cast<uint16_t>(m_writeOffset);
    m_writeOffset += size;
    if (const size_t ahead = std::min(kPageSize, m_writeOffset + kWriteAhead); ahead > m_askedOffset) {
        PrefetchForWriting(std::span(m_writePage->m_bytes).subspan(m_askedOffset, ahead - m_askedOffset));
        m_askedOffset = ahead;
    }
    return true;
}

void PacketPages::Publish() {
    if (!m_writePage || m_writePage->m_published == m_writeOffset) return;
    {
        const std::lock_guard lock(m_mutex);
        m_writePage->m_published = m_writeOffset;
        m_writePage->m_publishedRecords = m_writePage->m_records;
    }
    m_published.notify_one();
}

bool PacketPages::Read(PageRecords& read, const std::stop_token& stop) {
    read.records.clear();
    const Unread unread = TakeUnread(read, stop);
    if (unread.starts.empty()) return false;
    // Another core wrote them.
    const ByteView bytes(unread.page->m_bytes);
    for (const uint16_t start : unread.starts)
        Prefetch(bytes.subspan(start, std::min(kHeadBytes, bytes.size() - start)));
    for (const uint16_t start : unread.starts) {
        read.records.push_back(ByteReader(bytes.subspan(start)).Read<CaptureRecord>());
    }
    return true;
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
        if (m_cachedPages.empty()) m_cachedPages.push_back(std::make_unique<Page>(*this));
        m_chain.push_back(std::move(m_cachedPages.back()));
    } catch (const std::bad_alloc&) {
        TraceWrite("CGrabber::AllocPage(): Low memory tmp=%u\n", 0);
        m_valve.RemovePage(kPageSize);
        return false;
    }
    m_cachedPages.pop_back();
    m_writePage = m_chain.back().get();
    m_writePage->m_published = m_writeOffset = m_askedOffset = 0;
    m_writePage->m_publishedRecords = m_writePage->m_records = 0;
    m_writePage->m_holds.store(1, std::memory_order_relaxed);
    return true;
}

void PacketPages::ReleasePage() {
    std::unique_ptr<Page> page = std::move(m_chain.front());
    m_chain.pop_front();
    m_readOffset = m_readRecords = 0;
    m_valve.RemovePage(kPageSize);
    if (page->m_holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        Cache(std::move(page));
    } else {
        m_lentPages.push_back(std::move(page));
    }
}

void PacketPages::Recycle(PacketPage& page) {
    const std::lock_guard lock(m_mutex);
    const auto lent = std::ranges::find(m_lentPages, &page, &std::unique_ptr<Page>::get);
    if (lent == m_lentPages.end()) return;
    std::unique_ptr<Page> returned = std::move(*lent);
    *lent = std::move(m_lentPages.back());
    m_lentPages.pop_back();
    Cache(std::move(returned));
}

void PacketPages::Cache(std::unique_ptr<Page> page) {
    m_cachedPages.push_back(std::move(page));
    m_cachedPages.resize(std::min(m_cachedPages.size(), std::max(kAlwaysCachedPages, 2 * m_chain.size())));
}

bool PacketPages::HasUnread() const {
    if (m_chain.empty()) return false;
    return m_readOffset < m_chain[0]->m_published || (m_chain.size() > 1 && m_chain[1]->m_published > 0);
}

PacketPages::Unread PacketPages::TakeUnread(PageRecords& read, const std::stop_token& stop) {
    std::unique_lock lock(m_mutex);
    m_readerBusy = false;
    if (!HasUnread()) m_readerIdled.notify_all();
    if (!m_published.wait(lock, stop, [this] { return HasUnread(); }) || stop.stop_requested()) return {};

    if (m_readOffset == m_chain.front()->m_published) ReleasePage();
    m_readerBusy = true;
    Page& page = *m_chain.front();
    // What lent pages hold is memory that the packets in the parsers' queues are charged for, so it stays within
    // what they may hold.
    read.lender = (m_lentPages.size() + 1) * kPageSize <= m_valve.QueueLimit() ? &page : nullptr;
    m_readOffset = page.m_published;
    const size_t first = std::exchange(m_readRecords, page.m_publishedRecords);
    return {&page, std::span(page.m_starts).first(m_readRecords).subspan(first)};
}

}  // namespace ql
