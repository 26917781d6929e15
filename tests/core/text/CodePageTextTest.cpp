/*
 * Checks how bytes in Japanese, Korean and Western code pages are decoded, stepped through and
 * shown. DecodeText and CCodePageText turn escape sequences and EUC into the code page's own
 * bytes, and the reader keeps a state between calls that can be continued, saved and restored. The
 * later tests cover the way to UTF-8, where bytes that do not convert are either refused or
 * replaced, and the display of single bytes.
 */
#include "core/text/CodePageText.h"

#include <gtest/gtest.h>

#include "core/text/ByteDisplay.h"

namespace ql {
namespace {

using namespace std::string_view_literals;
using enum CodePage;

// One character arrives by two ways: 30 21 behind an escape, and B0 A1 in EUC, which is the same
// pair with the high bits set; both give 88 9F. Korean 21 21 between the shift bytes becomes A1 A1
// likewise. In Japanese text the broken pair 82 20 is dropped whole, and so is a lead byte at the
// end; Western text passes unchanged, escapes included.
TEST(CodePageText, DecodesToTheCodePagesOwnEncoding) {
    const struct {
        CodePage page;
        TextMode mode;
        std::string_view sent, decoded;
    } cases[] = {
        {Japanese, TextMode::Automatic, "\x1B$B0!\x1B(BZ", "\x88\x9FZ"},
        {Japanese, TextMode::Escapes, "\x1B$B$\"\x1B(B\x1B$@!`\x1B(Jx", "\x82\xA0\x81\x80x"},
        {Japanese, TextMode::Automatic, "\xA4\xA2\xE0\xA1x", "\x82\xA0\xE0\x9Fx"},
        {Japanese, TextMode::Euc, "\xB0\xA1", "\x88\x9F"},
        {Japanese, TextMode::Automatic, "\x82\x20x\x82\xA0\x82", "x\x82\xA0"},
        {Japanese, TextMode::Automatic, "a\0b"sv, "a\0b"sv},
        {Korean, TextMode::Automatic, "\x1B$)C\x0E!!\x0FZ", "\xA1\xA1Z"},
        {Korean, TextMode::Escapes, "\x0E!!#\x0FZ", "\xA1\xA1#Z"},
        {Korean, TextMode::Automatic, "\xFF\xFFx", "\xFF\xFFx"},
        {Western, TextMode::Escapes, "\x1B$B\x82", "\x1B$B\x82"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeText(c.sent, c.mode, c.page), c.decoded) << c.sent;
}

TEST(CodePageText, ALoneLeadByteWaitsForTheNextBytes) {
    CCodePageText reader(Japanese);
    reader.SetText("\x82");
    EXPECT_TRUE(reader.NextChar().IsEnd());
    // SetTextAt carries on from the waiting byte, so 82 and A0 join into 0x82A0. SetText begins a
    // new text and forgets that byte, which is why the A further down comes out alone.
    reader.SetTextAt("\xA0", 0);
    EXPECT_EQ(reader.NextChar(), (CTextChar{CTextChar::Kind::DoubleByte, 0x82A0, true}));

    reader.SetText("\x82");
    reader.NextChar();
    reader.SetText("A");
    EXPECT_EQ(reader.NextChar().code, 'A');
}

TEST(CodePageText, RestoresOnlyAStateWithinTheSameText) {
    CCodePageText reader(Japanese);
    reader.SetText("\x1B$B0!0\"\x1B(Bx");
    reader.NextChar();
    // The state is taken between two characters while the escape is in force. It has to bring back
    // that mode as well as the position, or the next pair would be read as two ASCII characters.
    const auto inside = reader.SaveState();
    const std::string rest = reader.GetText(TextMode::Automatic);
    // GetText has read to the end by now, and a state saved there is refused.
    EXPECT_FALSE(reader.RestoreState(reader.SaveState()));
    ASSERT_TRUE(reader.RestoreState(inside));
    EXPECT_EQ(reader.GetText(TextMode::Automatic), rest);
    reader.SetText("other");
    EXPECT_FALSE(reader.RestoreState(inside));
}

TEST(CodePage, FindsTrailBytes) {
    // The pairs are 82 82 and 82 A0. Offset 2 follows a lead value but begins a character, so a
    // look at the byte before is not enough. Offset 6 is the end of the text, where the trail of
    // the last 82 would stand.
    const std::string_view text = "\x82\x82\x82\xA0z\x82";
    const bool expected[] = {false, true, false, true, false, false, true};
    for (size_t at = 0; at <= text.size(); ++at) EXPECT_EQ(IsTrailBytePos(text, at, Japanese), expected[at]) << at;
    EXPECT_FALSE(IsTrailBytePos(text, 1, Western));
}

TEST(CodePage, ShowsUtf8AsItIsAndTheRestByCodePage) {
    EXPECT_EQ(ToDisplayUtf8("caf\xE9 \x80", Western), "café €");
    EXPECT_EQ(ToDisplayUtf8("café", Japanese), "café");
    EXPECT_EQ(ToDisplayUtf8("\x82\xA0\x82", Japanese), "あ\uFFFD");
    EXPECT_EQ(CodePageOfLocale("ko_KR.UTF-8"), Korean);
    // The locale begins with "ko" but names another language, so the match must cover the whole
    // language code.
    EXPECT_EQ(CodePageOfLocale("kok_IN"), Western);
}

TEST(CodePage, ACharsetRefusesTextThatIsNotItsOwnOrReplacesWhatIsNot) {
    using enum Unconvertible;
    EXPECT_EQ(CharsetToUtf8("caf\xE9", "ISO-8859-1", Refuse), "café");
    EXPECT_EQ(CharsetToUtf8("caf\xE9", "UTF-8", Refuse), std::nullopt);
    EXPECT_EQ(CharsetToUtf8("caf\xE9", "UTF-8", Replace), "caf\uFFFD");
    // The converter swallows this invalid pair while it reports it: the text still fails.
    EXPECT_EQ(CharsetToUtf8("\xA2\xE8\xA0\xFC", "CP949", Refuse), std::nullopt);
    // Replace helps with bad bytes, not with an unknown charset, which still gives no result.
    EXPECT_EQ(CharsetToUtf8("text", "no-such-set", Replace), std::nullopt);
}

TEST(CodePage, EveryFaultLeavesAReplacementWhereItStood) {
    // The converter swallows the pair A2 E8 and stops behind it; before other faults it stops in front.
    const struct {
        std::string_view text, replaced;
    } cases[] = {
        {"\xA2\xE8", "\uFFFD"},
        {"a\xA2\xE8z", "a\uFFFDz"},
        {"\xA2\xE8\xA0\xFC", "\uFFFD\uC8A2"},
        {"\xA2\xE8\xA2\xE8", "\uFFFD\uFFFD"},
        {"a\xFFz\xFF\xFF", "a\uFFFDz\uFFFD\uFFFD"},
        {"\xA2\xE9z", "\uFFFD\uFFFDz"},
        {"z\xB0", "z\uFFFD"},
    };
    // A2 E8 yields one replacement for the pair, and the A0 FC behind it still converts. A2 E9 z
    // yields one for each of the two bytes and keeps the z, so skipping two bytes at each fault
    // would lose text.
    for (const auto& [text, replaced] : cases)
        EXPECT_EQ(CharsetToUtf8(text, "CP949", Unconvertible::Replace), replaced);
}

TEST(ByteDisplay, ShowsHexAndEbcdic) {
    EXPECT_EQ(ByteToHex(0x0A), (std::array{'0', 'A'}));
    // EBCDIC 40 is the space and 25 the line feed; 01 has nothing to show and becomes a dot.
    EXPECT_EQ(BytesToPrintable("\xC1\xC2\xF1\x40\x25\x01"), "AB1 \n.");
}

}  // namespace
}  // namespace ql
