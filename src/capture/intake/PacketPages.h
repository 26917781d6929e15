// The chain of 64 KB pages that carries capture records from the driver's thread to the analyzer's.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

#include "driver/CaptureRecord.h"
#include "platform/Clock.h"

namespace ql {

class OverloadValve;

// One thread writes and one reads. They meet under the lock once for a page or a batch, never for a record.
class PacketPages {
public:
    static constexpr size_t kPageSize = 65536;

    explicit PacketPages(OverloadValve& valve);
    ~PacketPages();

    // Copies the record; false when no page can be had.
    bool StorePacket(const CaptureRecord& record);
    // Lets the reader see what has been stored.
    void Publish();

    // Waits for records and replaces `records` by those of one page. Their views hold until the next call. False at
    // a stop request.
    bool Read(std::vector<CaptureRecord>& records, const std::stop_token& stop);

    // Waits until the reader has come back for more and found nothing. False after the time-out or at a stop
    // request.
    bool WaitUntilRead(Duration timeout, const std::stop_token& stop);

    // Only while nobody writes or reads.
    void ReleaseAllPages();

private:
    struct Page;

    bool AllocPage(bool forFile);
    void ReleasePage();
    bool HasUnread() const;
    ByteView TakeUnread(const std::stop_token& stop);

    OverloadValve& m_valve;

    // The writer's own.
    Page* m_writePage = nullptr;
    size_t m_writeOffset = kPageSize;

    std::mutex m_mutex;
    std::condition_variable_any m_published;
    std::condition_variable_any m_readerIdled;
    std::deque<std::unique_ptr<Page>> m_chain;
    std::vector<std::unique_ptr<Page>> m_cachedPages;
    size_t m_readOffset = 0;  // in the oldest page
    bool m_readerBusy = false;
};

}  // namespace ql
