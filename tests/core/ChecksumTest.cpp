#include "core/Checksum.h"

#include <gtest/gtest.h>

#include "core/Ascii.h"

namespace ql {
namespace {

TEST(ChecksumTest, KnownValues) {
    EXPECT_EQ(InetChecksum({}), 0xFFFF);
    EXPECT_EQ(InetChecksum(*FromHex("0001F203F4F5F6F7")), 0x220D);  // the example of RFC 1071

    const ByteBuffer header = *FromHex("45000073000040004011B861C0A80001C0A800C7");
    EXPECT_EQ(InetChecksum(header), 0);
    EXPECT_EQ(PseudoHeaderChecksum(header, *FromHex("003500350009000041")), 0x3C59);
}

TEST(ChecksumTest, AComputedZeroSentAsAllOnesVerifies) {
    const ByteBuffer header = *FromHex("45000073000040004011B861C0A80001C0A800C7");
    ByteBuffer datagram = *FromHex("00350035000A00000000");
    // A payload word equal to the checksum makes the checksum 0, which UDP sends as FFFF.
    const uint16_t filler = PseudoHeaderChecksum(header, datagram);
    datagram[8] = static_cast<uint8_t>(filler >> 8);
    datagram[9] = static_cast<uint8_t>(filler);
    ASSERT_EQ(PseudoHeaderChecksum(header, datagram), 0);
    datagram[6] = datagram[7] = 0xFF;
    EXPECT_EQ(PseudoHeaderChecksum(header, datagram), 0);
}

TEST(ChecksumTest, AgreesWithTheWordByWordSumAtEveryLength) {
    // The last two fill every word with its largest value, so that sums that overflow a lane show.
    const std::vector<std::pair<size_t, uint8_t (*)(size_t)>> cases{
        {300, [](size_t at) { return static_cast<uint8_t>(255 - at * 7 % 23); }},
        {70'000, [](size_t) { return uint8_t{0xFF}; }},
        {3'000'000, [](size_t) { return uint8_t{0xFF}; }},
    };
    for (const auto& [longest, fill] : cases) {
        ByteBuffer data;
        uint32_t sum = 0;
        while (data.size() < longest) {
            const uint8_t byte = fill(data.size());
            sum += data.size() % 2 == 0 ? byte << 8 : byte;
            sum = (sum & 0xFFFF) + (sum >> 16);
            data.push_back(byte);
            if (data.size() <= 300 || data.size() % 4099 == 0 || data.size() == longest) {
                ASSERT_EQ(InetChecksum(data), static_cast<uint16_t>(~sum)) << data.size();
            }
        }
    }
}

}  // namespace
}  // namespace ql
