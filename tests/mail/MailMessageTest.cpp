#include "mail/MailMessage.h"

#include <gtest/gtest.h>

#include "mail/AttachmentDecoder.h"
#include "mail/BlockEncoding.h"
#include "mail/EncodedWords.h"
#include "mail/MimeParts.h"
#include "platform/File.h"

namespace ql {
namespace {

using namespace std::string_literals;

std::string Fixture(const char* name) {
    return std::string(AsText(ReadFile(Path(QL_SOURCE_DIR) / "tests/mail/fixtures" / name).value()));
}

/// What both fixtures carry.
std::string EveryByte() {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
    return bytes + "\r\n\n";
}

std::string Repeat(std::string_view piece, int count) {
    std::string text;
    while (count-- > 0) text += piece;
    return text;
}

std::string Addresses(std::string_view fields) {
    std::string shown;
    for (const MailAddress& address : ParseMailHeader(fields).to) shown += FormatAddress(address) + '|';
    return shown;
}

TEST(MailMessage, ReadsWhatAnotherMailerWrote) {
    const MailMessage message = ParseMailMessage(Fixture("nested.eml"));
    EXPECT_EQ(DecodeEncodedWords(message.envelope.subject),
              "Größenänderung für den Bericht über das vierte Quartal, schön lang und gefaltet");
    EXPECT_EQ(DecodeEncodedWords(FormatAddress(message.envelope.replyTo.at(0))), "Zoë Müller <zoe@a.example>");

    const auto& parts = message.body.parts;
    ASSERT_EQ(parts.size(), 3U);
    EXPECT_EQ(DecodePart(parts[0].parts.at(0)), "Grüße " + std::string(100, 'x') + "\r\n");
    EXPECT_TRUE(IsHtmlPart(parts[0].parts.at(1)));
    EXPECT_EQ(GetAttachmentName(parts[1]), "Übersicht " + Repeat("sehr ", 14) + "lang.pdf");
    EXPECT_EQ(DecodePart(parts[1]), EveryByte());

    EXPECT_EQ(parts[2].envelope->subject, "inner");
    const MailBody& wrapper = parts[2].parts.at(0);
    EXPECT_EQ(wrapper.parts.at(0).content, "");
    EXPECT_EQ(wrapper.parts.at(1).type, MailType::Image);
    EXPECT_EQ(DecodePart(wrapper.parts.at(1)), EveryByte());
}

TEST(MailMessage, ReadsAddressLists) {
    EXPECT_EQ(Addresses("To: \"Doe, \\\"J\\\"\" <j@a>, k@b (K (x))\r\nTO: <@r,@s:l@[1.2.3.4]>,\r\n\troot"),
              "Doe, \"J\" <j@a>|K (x) <k@b>|l@[1.2.3.4]|root|");
    EXPECT_EQ(Addresses("To: Team: a@x, b@x;, Nobody:;, c@y"), "a@x|b@x|c@y|");
    EXPECT_EQ(Addresses("To: a@x\r\nTo: b@x junk"), "");
    EXPECT_EQ(Addresses("To: A <a@x"), "");
}

TEST(MailMessage, KeepsOnlySomeFields) {
    const MailEnvelope envelope = ParseMailHeader(
        "Received: x\r\nSubject: one \r\n\t two\r\nSubject: again\r\nNewsgroups: a, b\r\nX-Mailer: m\r\nLines: 2\r\n");
    EXPECT_EQ(envelope.subject, "one two");
    EXPECT_EQ(envelope.newsgroups, "a,b");
    ASSERT_EQ(envelope.otherFields.size(), 2U);
    EXPECT_EQ(envelope.otherFields[1].name, "X-MAILER");
}

TEST(MailMessage, TellsContentFromHeaderAndFraming) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"+OK 9 octets: here\r\nSubject: s\r\n\r\n..dot\r\n.\r\n", "..dot\r\n"},
        {"Subject: s\r\n\r\n..kept\r\n", "..kept\r\n"},
        {"Subject: s\n\nbare\n", "bare\n"},
        {"Subject: s\r\nTo: a\r\n", ""},
        {"no header\r\nat: all", "no header\r\nat: all"},
    };
    for (const auto& [stored, content] : cases) EXPECT_EQ(ParseMailMessage(stored).body.content, content);
}

TEST(MailMessage, NoTrickHidesAPart) {
    for (const std::string boundary : {"\"--=_x  y\"", "--=_x"}) {
        const std::string line = boundary.size() > 5 ? "----=_x  y" : "----=_x";
        const MailMessage message = ParseMailMessage(
            "X: \0\r\nContent-Type: multipart/mixed junk; BOUNDARY="s + boundary +
            "\r\nContent-Transfer-Encoding: odd\r\n\r\n\0\r\n"s + line + " \t\r\n\r\n\r\nfirst\r\n" + line + "z\r\n" +
            line + "\r\nContent-Type: Application/MS-tnef\r\n\r\nsecond\r\n" + line + "-- \r\nepilogue");
        ASSERT_EQ(message.body.parts.size(), 2U);
        EXPECT_EQ(message.body.parts[0].content, "\r\nfirst\r\n" + line + "z");
        EXPECT_EQ(message.body.parts[1].content, "second");
        EXPECT_TRUE(IsSkippedMimePart(message.body.parts[1]));
    }
}

TEST(MailMessage, BoundsDepthAndPartsWithoutLosingContent) {
    for (const std::string& hostile :
         {Repeat("Content-Type: message/rfc822\r\n\r\n", 50000),
          "Content-Type: multipart/mixed; boundary=b\r\n\r\n" + Repeat("--b\r\n", 50000),
          "\r\n" + Repeat("begin 644 a\r\n#86)C\r\nend\r\n", 50000) + "begin 644 a\r\n#86)C\r\n"}) {
        const MailMessage message = ParseMailMessage(hostile + "payload");
        const MailBody* last = &message.body;
        while (!last->parts.empty()) last = &last->parts.back();
        EXPECT_TRUE(last->opaque);
        EXPECT_TRUE(last->content.ends_with("payload"));
    }
}

TEST(MailMessage, PresentsEncodedBlocksAsParts) {
    const MailMessage message = ParseMailMessage("Subject: s\r\n\r\nbegin with this\r\nand then some prose\r\n" +
                                                 Fixture("bytes.uu") + "begin 644 x\n1MK7X\n+\nend\nBye\n");
    const auto& parts = message.body.parts;
    ASSERT_EQ(parts.size(), 4U);
    EXPECT_EQ(parts[0].content, "begin with this\r\nand then some prose\r\n");
    EXPECT_EQ(GetAttachmentName(parts[1]), "my file.bin");
    EXPECT_EQ(DecodePart(parts[1]), EveryByte());
    EXPECT_EQ(parts[2].encoding, MailEncoding::Xxencode);
    EXPECT_EQ(DecodePart(parts[2]), "abc");
    EXPECT_EQ(parts[3].content, "Bye\n");
}

TEST(MimeParts, NamesAttachments) {
    const std::pair<std::string, std::string_view> cases[] = {
        {"Content-Type: a/b; name=first one.exe\r\nContent-Disposition: attachment; filename=second", "first one.exe"},
        {"Content-Disposition: attachment; FILENAME=a.pdf; size=9", "a.pdf"},
        {"Content-Disposition: inline; filename=x; filename*1=\"%41.exe\"; filename*0*=utf-8'en'%C3%A9", "é%41.exe"},
        {"Content-Disposition: attachment; filename=\"=?utf-8?q?a_b?=\"", "a b"},
        {"Content-Description: notes", "notes"},
    };
    for (const auto& [header, name] : cases) {
        const MailMessage message = ParseMailMessage(header + "\r\n\r\n");
        EXPECT_EQ(GetAttachmentName(message.body.parts.empty() ? message.body : message.body.parts[1]), name);
    }
}

TEST(MimeParts, SkipsMailersOwnPartsAndFindsTokens) {
    const std::pair<std::string_view, bool> parts[] = {
        {"message/delivery-status", true}, {"Application/Pgp-Signature", true},
        {"application/applefile", true},   {"application/x-pkcs7-signature", true},
        {"application/MS-Tnef", true},     {"application/ms-tnef2", false},
        {"text/ms-tnef", false},           {"message/rfc822", false},
        {"application/pdf", false},
    };
    for (const auto& [type, skipped] : parts) {
        const MailMessage message = ParseMailMessage("Content-Type: " + std::string(type) + "\r\n\r\nx");
        const MailBody& part = message.body.type == MailType::Multipart ? message.body.parts.at(1) : message.body;
        EXPECT_EQ(IsSkippedMimePart(part), skipped) << type;
    }

    EXPECT_EQ(TrimTrailingNonGraphic(""), "");
    EXPECT_EQ(TrimTrailingNonGraphic(" \t\r\n"), " ");
    EXPECT_EQ(TrimTrailingNonGraphic("name.txt \0\r\n"s), "name.txt");
    EXPECT_EQ(TrimTrailingNonGraphic("caf\xE9\t"), "caf\xE9");

    EXPECT_TRUE(TokenListContains("inline;filename=\"a b\"", "FILENAME="));
    EXPECT_TRUE(TokenListContains("x\r\n\tFileName=a", "filename="));
    EXPECT_FALSE(TokenListContains("xfilename=a", "filename="));
    EXPECT_FALSE(TokenListContains("", "filename="));
}

TEST(AttachmentDecoder, DecodesWhatMailersMangle) {
    using enum MailEncoding;
    const std::string fullLine = "M" + Repeat("86)C", 15) + "\r\n";
    const struct {
        MailEncoding encoding;
        std::string text;
        std::optional<std::string> bytes;
    } cases[] = {
        {Base64, "\r\nY*=W\r\nJ j", "abc"},
        {Base64, "=YQ==\r\nYg==\r\n-- \r\nList footer", "ab"},
        {QuotedPrintable, "a=3db= \t\r\nc \r\n=ZZ=4\nd=", "a=bc\r\n=ZZ=4\nd"},
        {QuotedPrintable, std::string(254, 'x') + "=41", std::string(254, 'x') + 'A'},
        {Binary, "\n:a\0\r\n"s, "\n:a\0\r\n"s},
        {Uuencode, "begin 644 a\r\n#86)CX\r\n\r\nend\r\n#86)C", "abc"},
        {Uuencode, "begin 644 a\n#86(\nend\n", "ab\0"s},
        {Uuencode, "begin 644 a\n#&amp;&lt;<a \nhref=\"x\">)C</a>\nend\n", "\x19\xC2\x63"},
        {Uuencode, "begin 644 a\n" + Repeat(fullLine, 4) + "-- cut here --\n" + fullLine + "prose\n",
         Repeat("abc", 60)},
        {Uuencode, "begin 644 a\n" + Repeat(fullLine, 3) + "prose\n", std::nullopt},
        {Unknown, "text", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeBuffer(c.encoding, c.text), c.bytes) << c.text;
}

TEST(AttachmentDecoder, ExpandsBinHexRuns) {
    EXPECT_EQ(DecodeBinHex("(This file must be converted with BinHex 4.0)\r\n:3C!%N!\"#:\r\n"),
              "AAAA\x90"
              "B");
}

TEST(AttachmentDecoder, RefusesBinHexRunsThatWouldFillTheMemory) {
    std::string bomb = ":!!!!";  // bytes to repeat
    for (int line = 0; line < 10'000; ++line) {
        for (int group = 0; group < 8; ++group) bomb += "N2q3rj$r";  // 0x90 0xFF three times
        bomb += "\r\n";
    }
    EXPECT_FALSE(DecodeBinHex(bomb + ":"));
}

}  // namespace
}  // namespace ql
