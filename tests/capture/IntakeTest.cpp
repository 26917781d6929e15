#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "capture/Packet.h"
#include "capture/intake/DescLenHistogram.h"
#include "capture/intake/OverloadValve.h"
#include "capture/intake/PacketPages.h"
#include "core/MemoryPool.h"
#include "support/TestHome.h"

namespace ql {
namespace {

constexpr size_t kPage = PacketPages::kPageSize;
constexpr size_t kLimit = 64 * kPage;

class Intake : public testing::Test {
protected:
    Intake() { valve.Reset({.memory = kLimit, .reserve = 8 * kPage, .warningInterval = 2h}); }

    void HoldPages(size_t count) {
        for (; held < count; ++held) ASSERT_TRUE(valve.AddPage(kPage, false));
        for (; held > count; --held) valve.RemovePage(kPage);
    }

    TestHome home;
    DeliveryModes modes;
    int warnings = 0;
    size_t held = 0;
    OverloadValve valve{[this](DeliveryModes applied) { modes = applied; }, [this] { return ++warnings > 0; }};
};

TEST_F(Intake, DeliveryNarrowsAndWidensWithTheBacklog) {
    const struct {
        size_t pages;
        bool monitoredOnly;
        bool suspended;
    } steps[] = {{31, false, false}, {32, true, false}, {55, true, false}, {56, true, true},
                 {33, true, true},   {32, true, false}, {22, true, false}, {21, false, false}};
    for (const auto& step : steps) {
        HoldPages(step.pages);
        EXPECT_EQ(modes, (DeliveryModes{step.suspended, step.monitoredOnly})) << step.pages;
    }
}

TEST_F(Intake, TheUserAndTheLoadDoNotUndoEachOther) {
    HoldPages(60);
    valve.SetUserSuspended(true);
    valve.SetUserSuspended(false);
    EXPECT_TRUE(modes.suspended);

    valve.SetUserSuspended(true);
    valve.SetUserMonitoredOnly(true);
    HoldPages(0);
    EXPECT_EQ(modes, (DeliveryModes{true, true}));
}

TEST_F(Intake, ParserQueuesCountAgainstTheLimitAndFilesWaitInstead) {
    BacklogTicket queued = valve.AddQueued(kLimit + 1);
    EXPECT_FALSE(valve.AddPage(kPage, false));
    EXPECT_TRUE(valve.AddPage(kPage, true));
    EXPECT_FALSE(valve.WaitForFileRoom(1ms));
    EXPECT_EQ(modes, DeliveryModes{});

    queued.reset();
    EXPECT_TRUE(valve.WaitForFileRoom(1ms));
}

TEST_F(Intake, FullParserQueuesRefuseOnlyTheFramesBeyondTheLimit) {
    BacklogTicket queued = valve.AddQueued(16 * kPage);
    HoldPages(49);  // with the queues, at the limit; the pages alone narrow delivery no further than at half
    EXPECT_EQ(modes, (DeliveryModes{.suspended = false, .monitoredOnly = true}));
    EXPECT_FALSE(valve.AddPage(kPage, false));

    queued.reset();
    EXPECT_TRUE(valve.AddPage(kPage, false));
    ++held;
    HoldPages(56);
    EXPECT_TRUE(modes.suspended);
}

// The valve looks at the time whenever a live page is added, so each step ends with one more page.
TEST_F(Intake, LastingOverloadWarnsAfterFiveMinutesAndOnceAnIntervalUntilAResume) {
    const struct {
        std::string_view what;
        size_t pages;
        Duration then;
        int warnings;
        bool userPause = false;
    } steps[] = {
        {"at half for less than five minutes", 40, 299s, 0},
        {"for more", 40, 2s, 1},
        {"within the interval", 40, 1h, 1},
        {"after it", 40, 61min, 2},
        {"below half for long", 30, 2h, 2},
        {"at half again, briefly", 40, 10s, 2},
        {"for five minutes again", 40, 291s, 3},
        {"suspended", 60, 0s, 3},
        {"resumed below half", 30, 0s, 3},
        {"five minutes after the resume", 40, 301s, 4},
        {"empty", 0, 3h, 4},
        {"at half once more", 40, 301s, 5},
        {"resumed by the user", 40, 301s, 5, true},
        {"five minutes after that", 40, 301s, 6},
    };
    for (const auto& step : steps) {
        if (step.userPause) {
            valve.SetUserSuspended(true);
            valve.SetUserSuspended(false);
        }
        HoldPages(step.pages);
        Clock::Advance(step.then);
        HoldPages(step.pages + 1);
        HoldPages(step.pages);
        EXPECT_EQ(warnings, step.warnings) << step.what;
    }
}

TEST_F(Intake, PagesCarryEveryRecordInOrderToAnotherThread) {
    constexpr int32_t kRecords = 20'000;
    const auto datagramOf = [](int32_t number) { return ByteBuffer(number * 37 % 3000, static_cast<uint8_t>(number)); };
    PacketPages pages(valve);
    int32_t expected = 0;
    std::jthread reader([&](const std::stop_token& stop) {
        for (PageRecords read; pages.Read(read, stop);) {
            for (const CaptureRecord& record : read.records) {
                EXPECT_EQ(record.match, expected);
                EXPECT_EQ(AsText(record.linkHeader), "link");
                EXPECT_EQ(ToBuffer(record.datagram), datagramOf(expected++));
            }
        }
    });
    for (int32_t number = 0; number < kRecords; ++number) {
        ASSERT_TRUE(pages.StorePacket(
            {.fromFile = true, .match = number, .linkHeader = AsBytes("link"), .datagram = datagramOf(number)}));
        if (number % 7 == 0) pages.Publish();
    }
    pages.Publish();
    ASSERT_TRUE(pages.WaitUntilRead(20s, {}));
    EXPECT_EQ(expected, kRecords);
    EXPECT_EQ(valve.BytesInUse(), kPage);
}

TEST_F(Intake, ALentPageIsWrittenAgainOnlyOnceItIsGivenBackAndLentPagesStayWithinTheQueueLimit) {
    PacketPages pages(valve);
    PageRecords read;
    const auto storeAndRead = [&](uint8_t fill) {  // one record to a page
        const ByteBuffer datagram(40'000, fill);
        ASSERT_TRUE(pages.StorePacket({.fromFile = true, .datagram = datagram}));
        pages.Publish();
        ASSERT_TRUE(pages.Read(read, {}));
    };
    storeAndRead(0xAA);
    PacketPage* const first = read.lender;
    ASSERT_NE(first, nullptr);
    const ByteView borrowed = read.records.at(0).datagram;
    first->Lend(2);

    std::vector<PacketPage*> lent{first};
    for (uint8_t fill = 1; fill <= 40; ++fill) {
        storeAndRead(fill);
        if (!read.lender) continue;
        read.lender->Lend(1);
        lent.push_back(read.lender);
    }
    EXPECT_EQ(lent.size(), kLimit / 4 / kPage);
    EXPECT_EQ(std::ranges::count(borrowed, 0xAA), 40'000);
    EXPECT_EQ(valve.BytesInUse(), kPage);

    for (PacketPage* page : lent) page->GiveBack();
    storeAndRead(0);
    EXPECT_NE(read.lender, nullptr);
    storeAndRead(0);
    EXPECT_EQ(std::ranges::count(borrowed, 0xAA), 40'000);

    // The last borrower may come after the pages are released.
    pages.ReleaseAllPages();
    EXPECT_EQ(valve.BytesInUse(), 0u);
    first->GiveBack();
}

TEST_F(Intake, ABatchOfPacketsGivesBackEveryBlockAndEveryFrameThatItBorrowed) {
    PacketPages pages(valve);
    PageRecords read;
    const auto storeAndRead = [&] {  // one record to a page
        ASSERT_TRUE(pages.StorePacket({.fromFile = true, .datagram = ByteBuffer(40'000, 0xAA)}));
        pages.Publish();
        ASSERT_TRUE(pages.Read(read, {}));
    };
    CMemoryPool heads(sizeof(CPacket), 64);
    CMemoryPool copies(sizeof(CPacket) + 100, 64);
    std::vector<PacketPtr> batch;
    std::vector<PacketPage*> lent;
    std::vector<CPacket> borrowers;
    for (storeAndRead(); read.lender; storeAndRead()) {
        // Each page lends to two packets that lie apart in the batch, with copies between them.
        read.lender->Lend(2);
        const CPacket packet{.datagram = read.records.at(0).datagram.first(60)};
        batch.push_back(packet.BorrowFrom(*read.lender, heads));
        batch.push_back(packet.CopyTo(copies));
        borrowers.push_back(packet);
        lent.push_back(read.lender);
    }
    ASSERT_EQ(lent.size(), kLimit / 4 / kPage);
    for (size_t i = lent.size(); i-- > 0;) batch.push_back(borrowers[i].BorrowFrom(*lent[i], heads));
    batch.push_back(nullptr);

    std::set<void*> released[2];
    for (const PacketPtr& packet : batch) {
        if (packet) released[packet.get_deleter().pool == &copies].insert(packet.get());
    }
    ReleasePackets(batch);
    EXPECT_TRUE(batch.empty());
    for (const bool copied : {false, true}) {
        std::set<void*> again;
        for (size_t i = 0; i < released[copied].size(); ++i) again.insert((copied ? copies : heads).Alloc());
        EXPECT_EQ(again, released[copied]);
    }

    // Every page came back, so as many may be lent again.
    for (PacketPage*& page : lent) {
        storeAndRead();
        ASSERT_NE(read.lender, nullptr);
        page = read.lender;
        page->Lend(1);
    }
    for (PacketPage* page : lent) page->GiveBack();
}

TEST_F(Intake, FullPagesRefuseLiveRecords) {
    PacketPages pages(valve);
    const ByteBuffer datagram(1500);
    for (int i = 0; i < 5000; ++i) pages.StorePacket({.datagram = datagram});
    EXPECT_FALSE(pages.StorePacket({.datagram = datagram}));
    EXPECT_EQ(valve.BytesInUse(), kLimit + kPage);
    pages.ReleaseAllPages();
    EXPECT_EQ(valve.BytesInUse(), 0u);
}

TEST(DescLenHistogram, CoversNineteenFramesInTwenty) {
    const struct {
        int at1500, at3000, at4000, at5000;
        size_t expected;
    } cases[] = {{960, 30, 20, 0, 2000}, {0, 1000, 10, 0, 3101}, {0, 1000, 0, 900, 2000}, {0, 1001, 0, 0, 3090}};
    for (const auto& c : cases) {
        DescLenHistogram histogram(2000);
        for (const auto& [count, length] :
             {std::pair{c.at1500, 1500}, {c.at3000, 3000}, {c.at4000, 4000}, {c.at5000, 5000}}) {
            for (int i = 0; i < count; ++i) histogram.AddDescLenSample(length);
        }
        EXPECT_EQ(histogram.ComputeDescLenThreshold(), c.expected);
    }
}

}  // namespace
}  // namespace ql
