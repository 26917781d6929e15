#include "core/Blowfish.h"

#include <gtest/gtest.h>

#include "core/Ascii.h"
#include "support/TestHome.h"

namespace ql {
namespace {

std::string Enciphered(const CBlowfish& cipher, std::string_view hex) {
    ByteBuffer bytes = *FromHex(hex);
    cipher.EncryptBuffer(bytes);
    return ToHex(bytes);
}

TEST(Blowfish, GivesThePublishedResultsWithLittleEndianWords) {
    EXPECT_EQ(Enciphered(CBlowfish(""), "0000000000000000"), "4597F94E78DD9861");
    EXPECT_EQ(Enciphered(CBlowfish(std::string(8, '\xFF')), "FFFFFFFFFFFFFFFF"), "D56F86518ACB5EB8");
    EXPECT_EQ(Enciphered(CBlowfish("abcdefghijklmnopqrstuvwxyz"), ToHex(AsBytes("WOLBHSIF"))), "FED04E3203A213F4");
}

TEST(Blowfish, LeavesAShortTailPlainAndUndoesItself) {
    const CBlowfish cipher("key");
    const ByteBuffer plain = ToBuffer(AsBytes("twenty bytes of text"));
    ByteBuffer data = plain;
    EXPECT_EQ(cipher.EncryptBuffer(data), 16U);
    EXPECT_NE(data, plain);
    EXPECT_TRUE(AsText(data).ends_with("text"));
    EXPECT_EQ(cipher.DecryptBuffer(data), 16U);
    EXPECT_EQ(data, plain);
}

TEST(Blowfish, TakesTheInstallationsKeyFromTheSettings) {
    TestHome home;
    const std::string block(16, '0');
    EXPECT_EQ(Enciphered(CBlowfish(home.settings), block), Enciphered(CBlowfish("qwpm/718xut"), block));
    home.settings.WriteString("Security", "CipherKey", "ours");
    EXPECT_EQ(Enciphered(CBlowfish(home.settings), block), Enciphered(CBlowfish("ours"), block));
}

}  // namespace
}  // namespace ql
