#include "capture/Analyzer.h"

#include <gtest/gtest.h>

#include "capture/DriverEvents.h"
#include "capture/InternalCounters.h"
#include "capture/session/ParserContext.h"
#include "capture/session/tcp/TcpParser.h"
#include "capture/support/CaptureRig.h"
#include "platform/Error.h"

namespace ql::test {
namespace {

struct Tally {
    std::atomic<size_t> bytes = 0;
    std::atomic<size_t> ended = 0;
    std::mutex hold;  // locked by a test to make the parser slow
};

class CountingReader : public TcpReader {
public:
    explicit CountingReader(Tally& tally) : m_tally(tally) {}

    void Update(Direction, std::string_view bytes) override {
        const std::lock_guard lock(m_tally.hold);
        m_tally.bytes += bytes.size();
    }
    void OnGap(Direction, uint64_t) override {}
    void OnConnectionEnded() override { ++m_tally.ended; }
    Duration GetTimeout() const override { return 1h; }

private:
    Tally& m_tally;
};

Frames Downloads(uint16_t count, size_t size) {
    Frames frames;
    for (uint16_t i = 0; i < count; ++i) {
        const auto script =
            TcpScript(At("10.0.0.1", 40000 + i), At("10.0.0.2", 80)).Handshake().Server(std::string(size, 'x'));
        frames.insert(frames.end(), script.frames.begin(), script.frames.end());
    }
    return frames;
}

class Analyzer : public testing::Test, public CaptureRig {
protected:
    ~Analyzer() override { grabber.StopCapture(); }

    void LimitMemoryToOneMegabyte() { home.settings.WriteInt("Options", "TraceFileSize", 1); }

    Tally tally;
    DriverEvents blocker{context};
    ParserContext parserContext{home.settings, home.options,       policy.rules.Events(),
                                logs,          policy.clients,     policy.servers,
                                userNames,     miscTexts,          actions,
                                actions,       context.violations, home.notices,
                                blocker,       tcpCounters};
    CAnalyzer analyzer{context, grabber, [this](ParserId id) {
                           return std::make_unique<CTcpParser>(parserContext, id, "Test parser", [this](auto&) {
                               return std::make_unique<CountingReader>(tally);
                           });
                       }};
};

TEST_F(Analyzer, AFileFarLargerThanTheLimitIsParsedWholeAtEveryStart) {
    LimitMemoryToOneMegabyte();
    for (size_t round = 1; round <= 2; ++round) {
        Open(Downloads(400, 20'000));
        ASSERT_EQ(policy.rules.GetPageMemoryLimit(), 1u << 20);
        analyzer.Start();
        ReadToEnd();
        ASSERT_TRUE(analyzer.Drain());
        EXPECT_EQ(tally.bytes, round * 400 * 20'000);
        EXPECT_EQ(analyzer.GetInternalStat().value().droppedPackets, 0u);

        grabber.StopCapture();
        analyzer.Stop();
        EXPECT_EQ(tally.ended, round * 400);
        EXPECT_EQ(grabber.GetPageMemoryInUse(), 0u);
        EXPECT_FALSE(analyzer.GetInternalStat());
    }
}

TEST_F(Analyzer, TheInternalCountersAgreeWithTheFramesRead) {
    const Frames frames = Downloads(3, 1000);
    uint64_t bytes = 0;
    for (const ByteBuffer& frame : frames) bytes += frame.size();
    Open(frames);
    analyzer.Start();
    ReadToEnd();
    ASSERT_TRUE(analyzer.Drain());
    Clock::Advance(20s);  // closes the meter's window, which began as the capture started

    const InternalStat stat = analyzer.GetInternalStat().value();
    const FrameCounts counts = grabber.GetFrameCounts();
    EXPECT_EQ(counts.read, frames.size());
    EXPECT_EQ(counts.analysed, frames.size());
    EXPECT_EQ(stat.droppedPackets, counts.dropped);
    EXPECT_NEAR(static_cast<double>(stat.bytesPerSecond), static_cast<double>(bytes) / 20, bytes / 20 * 0.02);
    const InternalCounterSlots slots = ToSlots(stat);
    EXPECT_EQ(slots[SlotOfRow(0)], stat.bytesPerSecond) << InternalCounterLabel(0);
    // The three downloads from port 80 have not ended; the parser publishes its figures after the packets it took.
    EXPECT_EQ(InternalCounterLabel(8), "HTTP Parser open sessions");
    EXPECT_TRUE(Eventually([&] { return ToSlots(analyzer.GetInternalStat().value())[SlotOfRow(8)] == 3; }));
}

TEST_F(Analyzer, AStuckParserCostsLiveFramesButNoMoreMemoryAndRaisesTheWarning) {
    LimitMemoryToOneMegabyte();
    Open({});
    analyzer.Start();
    FrameSink& sink = grabber;
    {
        const std::lock_guard stuck(tally.hold);
        for (const ByteBuffer& frame : Downloads(400, 20'000)) {
            sink.CountFrames(sink.StorePacket(RecordOf(frame)) ? FrameFate::Delivered : FrameFate::Dropped, 1);
        }
        sink.Flush();
        EXPECT_GT(grabber.GetDropped(), 0u);
        EXPECT_LT(grabber.GetPageMemoryInUse(), 3u << 20);

        Clock::Advance(301s);
        sink.CountFrames(FrameFate::Dropped, 1);
        sink.Flush();
    }
    ASSERT_TRUE(analyzer.Drain());
    ASSERT_EQ(actions.Packets().size(), 1u);
    EXPECT_EQ(actions.Packets()[0].systemAlert, SystemAlert::NetworkOverload);
    EXPECT_TRUE(home.notices.Of<notice::MessageBox>().at(0).detail.starts_with("Total bytes captured 0\n"));
}

TEST_F(Analyzer, APauseClosesTheSessionsAndHoldsAFileInItsPlace) {
    Open(Downloads(3, 10));
    analyzer.Start();
    ASSERT_TRUE(analyzer.Pause());
    EXPECT_FALSE(analyzer.Pause());
    grabber.StartTracing();
    ASSERT_TRUE(analyzer.Resume());
    ASSERT_TRUE(Eventually([&] { return tally.bytes == 30; }));

    ASSERT_TRUE(analyzer.Pause());
    EXPECT_TRUE(Eventually([&] { return tally.ended == 3; }));
}

TEST_F(Analyzer, ACommandFindsItsParserByTheService) {
    Open({});
    SessionViewItem session{.sessionId = 5, .serviceId = policy.Service("HTTP")->id};
    EXPECT_FALSE(analyzer.KillSession(session));
    analyzer.Start();
    EXPECT_TRUE(analyzer.ShowSession(session));
    EXPECT_TRUE(Eventually([&] { return !home.notices.Of<notice::SessionCommandFailed>().empty(); }));

    session.serviceId = 9999;
    EXPECT_FALSE(analyzer.LogSession(session));
    EXPECT_NE(home.TraceText().find("Invalid ServiceID:9999 in log session."), std::string::npos);
}

TEST_F(Analyzer, AFailedStartLeavesNothingOpen) {
    EXPECT_THROW(grabber.StartCapture({"file:/no/such/file"}), Error);
    EXPECT_FALSE(policy.driver.IsOpen());
    EXPECT_THROW(grabber.StartTracing(), Error);
}

}  // namespace
}  // namespace ql::test
