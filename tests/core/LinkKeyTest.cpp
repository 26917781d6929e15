#include <gtest/gtest.h>

#include "core/Blowfish.h"
#include "core/LinkKey.h"
#include "support/TestHome.h"

namespace ql {
namespace {

class LinkKeys : public testing::Test, protected TestHome {
protected:
    const CBlowfish cipher{settings};
};

TEST_F(LinkKeys, AStoredKeyIsSealedAndReadBackWhileAnyOtherLengthGivesTheDefault) {
    const LinkKey fallback = LoadEncryptionKey(settings, cipher);
    EXPECT_EQ(FormatEncryptionKey(fallback, KeyForm::Characters), "Qz3Agent");
    ASSERT_TRUE(settings.WriteString("Enterprise", "DefaultLinkKey", "other"));
    EXPECT_EQ(FormatEncryptionKey(LoadEncryptionKey(settings, cipher), KeyForm::Characters), "other");

    const LinkKey key{0x0A, 0, 0xFF, 'x', 1, 2, 3, 4};
    ASSERT_TRUE(settings.Write({EncryptionKeySetting(key, KeyForm::Hexadecimal, cipher)}));
    const ByteBuffer sealed = settings.GetBinary("Enterprise", "EncrKey").value();
    ASSERT_EQ(sealed.size(), 16u);
    EXPECT_EQ(std::search(sealed.begin(), sealed.end(), key.begin(), key.end()), sealed.end());
    EXPECT_EQ(LoadEncryptionKey(settings, cipher), key);
    EXPECT_EQ(GetEncryptionKeyHex(settings, cipher), "0A00FF7801020304");

    ASSERT_TRUE(settings.WriteBinary("Enterprise", "EncrKey", ByteBuffer(15, 1)));
    EXPECT_EQ(FormatEncryptionKey(LoadEncryptionKey(settings, cipher), KeyForm::Characters), "other");
}

TEST_F(LinkKeys, TextsAreParsedOrRefusedByTheirForm) {
    struct Case {
        const char* text;
        KeyForm form;
        std::optional<LinkKey> key;
    };
    const Case cases[] = {
        {"0a", KeyForm::Hexadecimal, LinkKey{10}},
        {"0A1b2C3d4E5f6071", KeyForm::Hexadecimal, LinkKey{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x60, 0x71}},
        {"abcdefgh", KeyForm::Characters, LinkKey{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}},
        {"ab", KeyForm::Characters, LinkKey{'a', 'b'}},
        {"abcdefghi", KeyForm::Characters, std::nullopt},
        {"", KeyForm::Characters, std::nullopt},
        {"", KeyForm::Hexadecimal, std::nullopt},
        {"0000", KeyForm::Hexadecimal, std::nullopt},
        {"0A1", KeyForm::Hexadecimal, std::nullopt},
        {"0A1B2C3D4E5F607182", KeyForm::Hexadecimal, std::nullopt},
        {"0x1B", KeyForm::Hexadecimal, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseEncryptionKey(c.text, c.form), c.key) << c.text;

    const LinkKey typed = ParseEncryptionKey("6B65792D6F6E6521", KeyForm::Hexadecimal).value();
    EXPECT_EQ(FormatEncryptionKey(typed, KeyForm::Characters), "key-one!");
    EXPECT_TRUE(IsPrintableKey(typed));
    EXPECT_TRUE(IsPrintableKey(ParseEncryptionKey("ab", KeyForm::Characters).value()));
    EXPECT_FALSE(IsPrintableKey(LinkKey{'a', 0, 'b'}));
    EXPECT_FALSE(IsPrintableKey(LinkKey{'a', 0x7F}));
    EXPECT_FALSE(IsPrintableKey(LinkKey{0x0A}));
}

}  // namespace
}  // namespace ql
