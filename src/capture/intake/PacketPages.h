// The chain of 64 KB pages that carries capture records from the driver's thread to the analyzer's.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

#include "driver/CaptureRecord.h"
#include "platform/Clock.h"
#include "platform/Prefetch.h"

namespace ql {

class OverloadValve;
class PacketPages;

// One page of the chain. Packets may borrow its bytes instead of copying them: it is written again only once the
// reader has left it and the last of them has given it back.
class PacketPage {
public:
    static constexpr size_t kSize = 65536;
    // Every record is at least as large as its header.
    static constexpr size_t kMostRecords = kSize / sizeof(CaptureRecord);

    explicit PacketPage(PacketPages& owner) : m_owner(owner) {}

    bool Holds(ByteView bytes) const;
    // Lets `count` more packets borrow the bytes; each gives them back once.
    void Lend(uint32_t count) { m_holds.fetch_add(count, std::memory_order_relaxed); }
    void GiveBack(uint32_t count = 1);

private:
    friend class PacketPages;

    PacketPages& m_owner;
    std::atomic<uint32_t> m_holds = 0;  // the chain's while in it, and each borrower's
    size_t m_published = 0;
    size_t m_publishedRecords = 0;
    size_t m_records = 0;                // the writer's own
    std::array<uint8_t, kSize> m_bytes;  // each record is followed by its link header and its datagram
    // Where each record begins, so that the reader finds them all at once and fetches only their heads: the frames'
    // payloads are for the parsers, on other cores.
    std::array<uint16_t, kMostRecords> m_starts;
};

// What one read of the pages found.
struct PageRecords {
    std::vector<CaptureRecord> records;
    // The page that holds them, while its bytes may be lent; null when lent pages already hold as much memory as the
    // parsers' queues may.
    PacketPage* lender = nullptr;
};

// One thread writes and one reads. They meet under the lock once for a page or a batch, never for a record.
class PacketPages {
public:
    static constexpr size_t kPageSize = PacketPage::kSize;

    explicit PacketPages(OverloadValve& valve);
    ~PacketPages();

    // Copies the record; false when no page can be had.
    bool StorePacket(const CaptureRecord& record);
    // Lets the reader see what has been stored.
    void Publish();

    // Waits for records and replaces `read` by those of one page. Their views hold until the next call, or for as
    // long as the page is lent. False at a stop request.
    bool Read(PageRecords& read, const std::stop_token& stop);

    // Waits until the reader has come back for more and found nothing. False after the time-out or at a stop
    // request.
    bool WaitUntilRead(Duration timeout, const std::stop_token& stop);

    // Only while nobody writes or reads. Lent pages stay until they are given back.
    void ReleaseAllPages();

private:
    friend class PacketPage;
    using Page = PacketPage;

    bool AllocPage(bool forFile);
    void ReleasePage();
    void Recycle(PacketPage& page);
    void Cache(std::unique_ptr<Page> page);
    bool HasUnread() const;
    struct Unread {
        const Page* page = nullptr;
        std::span<const uint16_t> starts;  // of the records that are new in it
    };
    Unread TakeUnread(PageRecords& read, const std::stop_token& stop);

    OverloadValve& m_valve;

    // The writer's own, on a line that the reader does not write.
    alignas(kCacheLine) Page* m_writePage = nullptr;
    size_t m_writeOffset = kPageSize;
    size_t m_askedOffset = kPageSize;  // the lines before it were asked for, for writing

    alignas(kCacheLine) std::mutex m_mutex;
    std::condition_variable_any m_published;
    std::condition_variable_any m_readerIdled;
    std::deque<std::unique_ptr<Page>> m_chain;
    std::vector<std::unique_ptr<Page>> m_cachedPages;
    std::vector<std::unique_ptr<Page>> m_lentPages;  // left by the reader, still held by packets
    size_t m_readOffset = 0;                         // in the oldest page
    size_t m_readRecords = 0;                        // of the oldest page
    bool m_readerBusy = false;
};

}  // namespace ql
