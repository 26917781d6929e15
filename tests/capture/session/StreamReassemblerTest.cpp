#include "capture/session/tcp/StreamReassembler.h"

#include <gtest/gtest.h>

#include <random>

namespace ql {
namespace {

using Overlap = StreamReassembler::Overlap;

struct Stream : StreamReassembler::Sink {
    explicit Stream(uint32_t first = 1000) : origin(first) { reassembler.Start(first); }

    void OnBytes(ByteView bytes) override { received += AsText(bytes); }
    void OnGap(uint64_t length) override { received.append(length, '_'); }

    Overlap Insert(size_t position, std::string_view bytes) {
        return reassembler.InsertSegment(At(position), AsBytes(bytes));
    }
    const std::string& Acknowledge(size_t position) {
        reassembler.Acknowledge(At(position), *this);
        reassembler.PassGaps(*this);
        return received;
    }
    uint32_t At(size_t position) const { return origin + static_cast<uint32_t>(position); }

    uint32_t origin;
    StreamReassembler reassembler;
    std::string received;
};

// The model is a receiver with one slot for each byte, where the first value to arrive stays.
TEST(StreamReassembler, AgreesWithAModelUnderReorderingOverlapLossAndWrap) {
    for (unsigned seed = 0; seed < 300; ++seed) {
        std::mt19937 random(seed);
        Stream stream(0xFFFFFFFF - random() % 3000);
        std::string model(4000, '_');
        size_t acknowledged = 0;
        size_t sent = 0;
        while (acknowledged < 3000) {
            const size_t position = acknowledged - std::min<size_t>(acknowledged, 50) + random() % 300;
            const std::string bytes(1 + random() % 80, static_cast<char>('a' + random() % 2));
            bool differs = false;
            for (size_t i = std::max(position, acknowledged); i < position + bytes.size(); ++i) {
                if (model[i] == '_') model[i] = bytes[0];
                differs |= model[i] != bytes[0];
            }
            sent = std::max(sent, position + bytes.size());
            ASSERT_EQ(stream.Insert(position, bytes) == Overlap::Differs, differs) << "seed " << seed;

            if (random() % 6 != 0) continue;
            acknowledged = std::min(sent, acknowledged + random() % 150);
            ASSERT_EQ(stream.Acknowledge(acknowledged), model.substr(0, acknowledged)) << "seed " << seed;
        }
        stream.reassembler.Flush(stream);
        ASSERT_EQ(stream.received, model.substr(0, sent)) << "seed " << seed;
        ASSERT_EQ(stream.reassembler.HeldBytes(), 0U);
    }
}

TEST(StreamReassembler, AnAcknowledgementOfWhatWasNeverSentClosesNoGap) {
    Stream stream;
    stream.Insert(0, "one");
    stream.Insert(6, "three");
    EXPECT_EQ(stream.Acknowledge(5000), "one");
    stream.Insert(3, "two");
    EXPECT_EQ(stream.Acknowledge(11), "onetwothree");
}

TEST(StreamReassembler, AnAcknowledgedGapIsWaitedForButNotForEver) {
    Stream stream;
    size_t position = 1;
    for (; stream.received.empty() && position < 1000; ++position) {
        stream.Insert(position, "x");
        stream.reassembler.Acknowledge(stream.At(position + 1), stream);
    }
    EXPECT_GT(position, 10U);
    EXPECT_EQ(stream.received, "_" + std::string(position - 1, 'x'));
}

TEST(StreamReassembler, AFinIsNoDataWhetherCapturedOrMissed) {
    Stream captured;
    captured.Insert(0, "end");
    captured.reassembler.SetEnd(captured.At(3));
    captured.Insert(4, "");
    EXPECT_EQ(captured.Acknowledge(4), "end");
    EXPECT_TRUE(captured.reassembler.IsComplete());

    Stream missed;
    missed.Insert(0, "end");
    missed.Insert(4, "");
    EXPECT_EQ(missed.Acknowledge(4), "end");
}

TEST(StreamReassembler, DataBeyondAGapAndAFinCountsOnlyWhenTheReceiverTakesItInsteadOfTheFin) {
    for (const bool finTaken : {true, false}) {
        Stream stream;
        stream.Insert(0, "end");
        stream.Insert(2000, "forged");
        stream.reassembler.SetEnd(stream.At(3));
        stream.Insert(4, "");
        stream.Acknowledge(finTaken ? 4 : 2006);
        stream.reassembler.Flush(stream);
        EXPECT_EQ(stream.received, finTaken ? "end" : "end" + std::string(1997, '_') + "forged") << finTaken;
        EXPECT_EQ(stream.reassembler.IsComplete(), finTaken);
        EXPECT_EQ(stream.reassembler.HeldBytes(), 0U);
    }
}

}  // namespace
}  // namespace ql
