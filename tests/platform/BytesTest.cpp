/*
 * Pins down the byte-level helpers: the layout that ByteWriter and ByteReader share, the parsing
 * and numbering of addresses, and a hash that ignores case. Expected values are spelled out byte
 * by byte or checked against a second way of computing them.
 */
#include <gtest/gtest.h>

#include "platform/Address.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/KeyedHash.h"

namespace ql {
namespace {

TEST(Bytes, WriterAndReaderAgreeOnTheLayout) {
    ByteBuffer bytes;
    ByteWriter out(bytes);
    out.U16BE(0x0102);
    out.U32LE(0);
    // Four bytes hold three letters and the closing zero, so too long is cut to too.
    out.PaddedText("too long", 4);
    out.TerminatedText("z");
    // Overwrites the four zero bytes at offset 2, low byte first: 6, 5, 4, 3.
    out.Patch(2, uint32_t{0x03040506});
    EXPECT_EQ(bytes, (ByteBuffer{1, 2, 6, 5, 4, 3, 't', 'o', 'o', 0, 'z', 0}));

    ByteReader in(bytes);
    EXPECT_EQ(in.U16BE(), 0x0102);
    // The patched bytes are read in the opposite order on purpose, so 0x03040506 comes back as
    // 0x06050403.
    EXPECT_EQ(in.U32BE(), 0x06050403U);
    EXPECT_EQ(in.PaddedText(4), "too");
    EXPECT_EQ(in.TerminatedText(), "z");
    EXPECT_TRUE(in.AtEnd() && !in.Overrun());
}

TEST(Bytes, AnOverrunYieldsNothingAndSticks) {
    // Each step asks for more than the three bytes of abc offer: four bytes, a huge count, a
    // closing zero that is not there, and a position past the end.
    const std::function<void(ByteReader&)> overruns[] = {
        [](ByteReader& in) { EXPECT_EQ(in.U32LE(), 0U); },
        [](ByteReader& in) { EXPECT_TRUE(in.Bytes(SIZE_MAX).empty()); },
        [](ByteReader& in) { EXPECT_EQ(in.TerminatedText(), ""); },
        [](ByteReader& in) { in.Seek(4); },
    };
    for (const auto& overrun : overruns) {
        ByteReader in(AsBytes("abc"));
        overrun(in);
        EXPECT_EQ(in.U8(), 0);
        // Going back to a valid position must not clear the mark, so one check after a whole parse
        // is enough.
        in.Seek(0);
        EXPECT_TRUE(in.Overrun());
    }
}

TEST(Address, ParsesOnlyWholeAddresses) {
    EXPECT_EQ(Ipv4Address::Parse("10.0.255.1")->HostOrder(), 0x0A00FF01U);
    for (const std::string_view bad : {"", "10.0.1", "10.0.0.256", "10.0.0.1 ", "10.0.0.1;x", "0x0a.0.0.1"}) {
        EXPECT_FALSE(Ipv4Address::Parse(bad)) << bad;
    }
    EXPECT_EQ(MacAddress::Parse("02-aB-00-00-00-ff")->ToString(), "02:AB:00:00:00:FF");
    // The number is read in wire order, whether the compiler or the running program takes it.
    constexpr MacAddress kMac{{0x02, 0xAB, 0x10, 0x20, 0x30, 0xFF}};
    static_assert(kMac.Number() == 0x02AB102030FF);
    const MacAddress mac = *MacAddress::Parse("02:ab:10:20:30:ff");
    EXPECT_EQ(mac.Number(), kMac.Number());
    // The first byte decides. Numbers read with the last byte highest would put ff:…:01 above
    // ff:…:02 and fail here.
    EXPECT_LT(*MacAddress::Parse("01:ff:ff:ff:ff:ff"), mac);
    for (const std::string_view bad : {"", "02:ab:00:00:00", "02:ab:00:00:00:ff:00", "02:ab:00:00:00:fg"}) {
        EXPECT_FALSE(MacAddress::Parse(bad)) << bad;
    }
}

// The number is read in two loads and swapped at run time, byte by byte in constant expressions: both must agree.
TEST(Address, AMacAddressIsANumberWithItsFirstByteHighest) {
    constexpr MacAddress kMac{{0x02, 0xAB, 0x00, 0x10, 0x20, 0xFF}};
    static_assert(kMac.Number() == 0x02AB001020FF);
    const MacAddress mac = *MacAddress::Parse("02:ab:00:10:20:ff");
    EXPECT_EQ(mac.Number(), kMac.Number());
    EXPECT_EQ(mac, kMac);
    // These two differ from mac in the last and in the first byte alone, so a comparison that
    // skips either end fails.
    EXPECT_NE(mac, *MacAddress::Parse("02:ab:00:10:20:fe"));
    EXPECT_NE(mac, *MacAddress::Parse("03:ab:00:10:20:ff"));
    EXPECT_LT(*MacAddress::Parse("01:ff:ff:ff:ff:ff"), mac);
}

// Every byte value at every place of a text long enough for two words and a tail, and the letters of each case.
TEST(Bytes, TheHashWithoutCaseIsTheHashOfTheSmallLetters) {
    const auto small = [](std::string text) {
        // Only A to Z move, by 32, as A (65) to a (97); bytes above 127 stay as they are.
        for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        return text;
    };
    EXPECT_EQ(KeyedHashNoCase(""), KeyedHash(""));
    EXPECT_EQ(KeyedHashNoCase("WWW.Example.COM/Index.HTML?A=Z"), KeyedHash("www.example.com/index.html?a=z"));
    // 7, 8 and 9 surround one eight-byte word, and 19 is two words and three bytes.
    for (size_t length : {1, 7, 8, 9, 19}) {
        for (size_t at = 0; at < length; ++at) {
            for (int value = 0; value < 256; ++value) {
                // The filler is a capital, so the neighbours of the tested byte need folding too.
                std::string text(length, 'Q');
                text[at] = static_cast<char>(value);
                ASSERT_EQ(KeyedHashNoCase(text), KeyedHash(small(text))) << length << " " << at << " " << value;
            }
        }
    }
}

}  // namespace
}  // namespace ql
