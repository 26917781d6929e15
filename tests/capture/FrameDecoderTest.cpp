#include "capture/decode/FrameDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "capture/support/CaptureRig.h"
#include "core/Checksum.h"
#include "core/MemoryPool.h"

namespace ql::test {
namespace {

using enum DecodeOutcome;
using namespace std::string_literals;

const Host kFrom = At("10.0.0.1", 4000);
const Host kTo = At("10.0.0.2", 53);

ByteBuffer Fragment(size_t offset, std::string_view data, bool more, uint16_t id = 1,
                    IpProtocol protocol = IpProtocol::Udp) {
    ByteBuffer datagram = BuildDatagram(kFrom.address, kTo.address, id, IpProtocol::None, AsBytes(data));
    constexpr size_t kProtocolField = 9;
    datagram[kProtocolField] = static_cast<uint8_t>(protocol);
    PutField16(datagram, HeaderField::kIpFragmentWord, offset / 8 | (more ? IpHeader::kMoreFragments : 0));
    FinishIpHeader(datagram);
    return BuildEthernetFrame(kFrom.mac, kTo.mac, datagram);
}

class Decoder : public testing::Test {
protected:
    DecodeOutcome Decode(ByteBuffer bytes) {
        last = std::move(bytes);
        return decoder.Decode(RecordOf(last), frame);
    }

    TestHome home;
    FrameDecoder decoder;
    ByteBuffer last;
    DecodedFrame frame;
};

TEST_F(Decoder, ReassemblesInAnyOrderAndKeepsTheFirstFragmentsVerdict) {
    std::string text;
    while (text.size() < 4000) text += std::to_string(text.size());
    const Frames fragments = Fragments(UdpFrame(kFrom, kTo, text), 1480);
    std::array order{0, 1, 2};
    do {
        for (const int index : {order[0], order[0], order[1], order[0], order[1], order[2]}) {
            CaptureRecord record = RecordOf(fragments[index]);
            record.match = index;
            ASSERT_EQ(decoder.Decode(record, frame), index == order[2] ? Decoded : FragmentKept);
        }
        EXPECT_EQ(AsText(frame.packet.payload), text);
        EXPECT_EQ(frame.record.match, 0);
        EXPECT_EQ(frame.ip.fragmentWord, IpHeader::kDontFragment);
        EXPECT_TRUE(HasRightTransportChecksum(frame.ip));
    } while (std::ranges::next_permutation(order).found);
}

TEST_F(Decoder, HostileFragmentsNeverMakeADatagram) {
    const std::string a(16, 'a');
    const std::string b(16, 'b');
    const struct {
        const char* name;
        Frames frames;
        DecodeOutcome outcome;
    } cases[] = {
        {"inside", {Fragment(0, a + a, true), Fragment(8, "tiny", false)}, FragmentOverlap},
        {"around", {Fragment(8, a, true), Fragment(0, a + a, true)}, FragmentOverlap},
        {"same place, other bytes", {Fragment(0, a, true), Fragment(0, b, true)}, FragmentOverlap},
        {"beyond 65535", {Fragment(65528, a, false)}, Malformed},
        {"after the end", {Fragment(16, a, false), Fragment(32, a, true)}, Malformed},
        {"end before data", {Fragment(32, a, true), Fragment(16, a, false)}, Malformed},
        {"other protocol", {Fragment(0, a, true), Fragment(16, a, false, 1, IpProtocol::Tcp)}, FragmentKept},
        {"other id", {Fragment(0, a, true), Fragment(16, a, false, 2)}, FragmentKept},
        {"hole", {Fragment(0, a, true), Fragment(32, a, false)}, FragmentKept},
    };
    for (const auto& c : cases) {
        Clock::Advance(FragmentTable::kLifetime);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_EQ(Decode(c.frames[i]), i + 1 == c.frames.size() ? c.outcome : FragmentKept) << c.name;
        }
    }
}

TEST(FragmentTable, AFloodIsBoundedAndPushesOutTheOldest) {
    FragmentTable table;
    const auto add = [&](const ByteBuffer& frame) {
        return table.ReassembleFragment(RecordOf(frame), ReadIpHeader(DatagramOf(frame)).value());
    };
    const std::string data(1480, 'x');
    for (uint16_t id = 0; id < 20'000; ++id) add(Fragment(0, data, true, id));
    EXPECT_LT(table.MemoryInUse(), FragmentTable::kMemoryBudget + 4096);
    EXPECT_EQ(add(Fragment(1480, "end", false, 0)), FragmentOutcome::Kept);
    EXPECT_EQ(add(Fragment(1480, "end", false, 19'999)), FragmentOutcome::Completed);
}

TEST_F(Decoder, RefusesFramesWhoseHeadersLie) {
    const ByteBuffer good = TcpFrame(kFrom, kTo, TcpFlag::kAck, 1, 1, "data");
    const struct {
        size_t offset;
        uint8_t value;
    } lies[] = {{12, 0x86}, {14, 0x4F}, {14, 0x44}, {16, 0x7F}, {17, 30}, {23, 47}, {46, 0xF0}, {46, 0x40}};
    for (const auto& lie : lies) {
        ByteBuffer bytes = good;
        bytes[lie.offset] = lie.value;
        const MutableBytes header = std::span(bytes).subspan(kEthernetHeaderSize, kIpHeaderSize);
        PutField16(header, HeaderField::kIpChecksum, 0);
        PutField16(header, HeaderField::kIpChecksum, InetChecksum(header));
        EXPECT_EQ(Decode(bytes), Malformed) << lie.offset;
    }
    ByteBuffer damaged = good;
    ++damaged[kEthernetHeaderSize + HeaderField::kIpIdentification];
    EXPECT_EQ(Decode(damaged), WrongChecksum);
}

TEST_F(Decoder, RecognisesBroadcasts) {
    const Host netBios = At("10.0.0.1", 137);
    Host group = At("224.0.0.251", 5353);
    group.mac.bytes[0] = 0x01;
    const std::string anyNode = "\0\1\0\0\0\0\0\0 CK"s + std::string(30, 'A') + "\0\0!\0\1"s;
    const std::pair<ByteBuffer, bool> cases[] = {
        {UdpFrame(kFrom, group, "hello"), true},
        {UdpFrame(netBios, At("10.0.0.2", 137), "id\x01\x10"), true},
        {UdpFrame(netBios, At("10.0.0.2", 137), "id\0\0"s + anyNode), true},
        {UdpFrame(netBios, At("10.0.0.2", 137), "id\1\0"s + anyNode), false},
        {UdpFrame(netBios, kTo, "id\x01\x10"), false},
    };
    for (const auto& [bytes, broadcast] : cases) {
        ASSERT_EQ(Decode(bytes), Decoded);
        EXPECT_EQ(frame.broadcast, broadcast);
        EXPECT_EQ(frame.packet.server.ip == kBroadcastIp && frame.packet.server.mac == kBroadcastMac, broadcast);
    }
}

TEST_F(Decoder, APooledCopyOutlivesItsFrameWhateverItsSize) {
    CMemoryPool pool(sizeof(CPacket) + 100, 1);
    for (const std::string& text : {"short"s, std::string(3000, 'x')}) {
        ASSERT_EQ(Decode(TcpFrame(kFrom, kTo, {.options = AsBytes("\1\1\1\1"), .payload = AsBytes(text)})), Decoded);
        const PacketPtr copy = frame.packet.CopyTo(pool);
        std::ranges::fill(last, 0);
        EXPECT_EQ(AsText(copy->payload), text);
        EXPECT_EQ(AsText(copy->tcp.payload), text);
        EXPECT_EQ(AsText(copy->tcp.options), "\1\1\1\1");
        EXPECT_EQ(ReadLinkHeader(Media::Ethernet, copy->linkHeader).value().source, kFrom.mac);
    }
}

}  // namespace
}  // namespace ql::test
