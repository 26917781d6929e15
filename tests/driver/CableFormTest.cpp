#include "core/Checksum.h"
#include "driver/RuledDriver.h"

namespace ql::test {
namespace {

using CableFormTest = RuledDriver;

constexpr size_t kTransportStart = kEthernetHeaderSize + kIpHeaderSize;

std::string Pattern(size_t size) {
    std::string text;
    while (text.size() < size) text += std::to_string(text.size());
    return text.substr(0, size);
}

ByteBuffer LeftToCard(ByteBuffer frame, size_t checksumField) {
    const auto length = static_cast<uint16_t>(frame.size() - kTransportStart);
    PutField16(frame, kTransportStart + checksumField, PseudoHeaderSum(DatagramOf(frame), length));
    return frame;
}

TEST_F(CableFormTest, FinishesChecksumsLeftToTheCardButNoWrongOnes) {
    AddEvent(driver, 1, kAnyone, kWeb);
    AddEvent(driver, 2, kAnyone, kDns);
    const ByteBuffer tcp = TcpFrame(alice, web, kAck, 1, 1, "odd");
    const ByteBuffer udp = UdpFrame(alice, dns, "query");
    ByteBuffer wrong = tcp;
    wrong.back() ^= 1;
    ByteBuffer padded = tcp;
    padded.resize(64);

    const auto records =
        Feed({LeftToCard(tcp, HeaderField::kTcpChecksum), LeftToCard(udp, HeaderField::kUdpChecksum), wrong, padded});
    const Frames expected{tcp, udp, wrong, tcp};
    using enum ChecksumVerdict;
    const ChecksumVerdict verdicts[] = {Right, Right, Wrong, Right};  // of what is stored, for what is to be parsed
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].datagramBytes, ToBuffer(DatagramOf(expected[i])));
        EXPECT_EQ(records[i].transportChecksum, verdicts[i]) << i;
    }
}

TEST_F(CableFormTest, CutsMergedSegmentsWithoutLosingAByte) {
    for (const size_t size : {size_t{4850}, size_t{65000}, size_t{150000}}) {
        const std::string data = Pattern(size);
        const uint32_t first = 0xFFFFF000;
        ByteBuffer frame = TcpFrame(web, alice, kAck | kPsh | kFin, first, 1, data);
        if (size > UINT16_MAX) PutField16(frame, kEthernetHeaderSize + HeaderField::kIpTotalLength, 0);

        std::string joined;
        for (const KeptRecord& piece : Feed({LeftToCard(frame, HeaderField::kTcpChecksum)})) {
            EXPECT_EQ(piece.datagramBytes.size(),
                      std::min(kEthernetMtu, kIpHeaderSize + kTcpHeaderSize + size - joined.size()));
            EXPECT_TRUE(InetChecksum(piece.Ip().header) == 0 && HasRightTransportChecksum(piece.Ip()));
            EXPECT_EQ(piece.Tcp().sequence, static_cast<uint32_t>(first + joined.size()));
            joined += AsText(piece.Tcp().payload);
            EXPECT_EQ(piece.Tcp().flags, joined.size() == size ? kAck | kPsh | kFin : kAck);
        }
        EXPECT_TRUE(joined == data) << size;
    }
}

TEST_F(CableFormTest, PiecesOfADamagedSegmentAreDamagedAndABlockIsReportedByTheLast) {
    ByteBuffer damaged = TcpFrame(web, alice, kAck, 1, 1, Pattern(6000));
    damaged.back() ^= 1;
    const auto pieces = Feed({damaged});
    ASSERT_EQ(pieces.size(), 5);
    for (const KeptRecord& piece : pieces) {
        EXPECT_FALSE(HasRightTransportChecksum(piece.Ip()));
        EXPECT_EQ(piece.transportChecksum, ChecksumVerdict::Unchecked);  // the analyzer sums the pieces itself
    }

    AddConnectionBlocker(driver, {.eventId = 7, .serviceId = kWeb});
    EXPECT_EQ(Marks({TcpFrame(alice, web, kAck, 1, 1, Pattern(10000))}), "PPPPPPp");
}

TEST_F(CableFormTest, AJumboDatagramBecomesFragments) {
    const ByteBuffer frame = UdpFrame(alice, dns, Pattern(8900));
    ByteBuffer joined;
    for (const KeptRecord& piece : Feed({LeftToCard(frame, HeaderField::kUdpChecksum)})) {
        EXPECT_EQ(piece.Ip().FragmentOffset(), joined.size());
        Append(joined, piece.Ip().payload);
        EXPECT_EQ(piece.Ip().MoreFragments(), joined.size() < 8908);
    }
    EXPECT_TRUE(joined == ToBuffer(ByteView(frame).subspan(kTransportStart)));

    AddConnectionBlocker(driver, {.eventId = 7, .serviceId = kDns});
    EXPECT_EQ(Feed({frame}).at(0).match, 7) << "the whole datagram takes the verdict of its first fragment";
}

TEST_F(CableFormTest, LyingFramesAreCountedAndOtherProtocolsIgnored) {
    const ByteBuffer good = TcpFrame(alice, web, kAck, 1, 1, "data");
    const auto with = [&](size_t offset, uint8_t value) {
        ByteBuffer frame = good;
        frame[offset] = value;
        return frame;
    };
    EXPECT_EQ(Marks({with(12, 0x86), with(kEthernetHeaderSize + 9, 47)}), "");
    EXPECT_EQ(sink.Counted(FrameFate::Filtered), 2);
    EXPECT_EQ(sink.Counted(FrameFate::Damaged), 0);

    Frames lying{with(kEthernetHeaderSize, 0x44),   with(kEthernetHeaderSize, 0x4F),  with(kEthernetHeaderSize, 0x65),
                 with(kEthernetHeaderSize + 3, 19), with(kTransportStart + 12, 0x40), with(kTransportStart + 12, 0xF0)};
    for (size_t size = 0; size < good.size(); ++size) lying.push_back(ToBuffer(ByteView(good).first(size)));
    EXPECT_EQ(Marks(lying), "");
    EXPECT_EQ(sink.Counted(FrameFate::Damaged), lying.size());
    EXPECT_EQ(sink.Counted(FrameFate::Dropped), 0);
}

}  // namespace
}  // namespace ql::test
