#include "mail/HeaderSearch.h"

#include <gtest/gtest.h>

#include "mail/EncodedWords.h"

namespace ql {
namespace {

KeywordTest Holds(std::string_view word) {
    return [word](std::string_view value) { return value.find(word) != std::string_view::npos; };
}

TEST(HeaderSearch, FindsAFieldOfTheHeader) {
    const std::string_view message = "X-Subject: no\r\nsubject: one\r\n\ttwo\r\nTo: a\r\n\r\nCc: body\r\n";
    EXPECT_EQ(FindHeaderField(message, "Subject:", kHeaderField), " one\ttwo");
    EXPECT_EQ(FindHeaderField(message, "Subject:", {.fold = true}), " no");
    EXPECT_EQ(FindHeaderField(message, "Cc:", kHeaderField), std::nullopt);
    EXPECT_EQ(FindHeaderField(message, "Cc:", {}), " body\r\n");
}

TEST(HeaderSearch, TriesEveryOccurrenceAndOnlyItsValue) {
    const std::string_view message = "To: a\r\nTo: b,\r\n boss@x\r\nReply-To: c\r\nSubject: spy\r\n\r\n";
    EXPECT_TRUE(FindFieldKeyword(message, "to:", Holds("b, boss"), kHeaderField));
    EXPECT_FALSE(FindFieldKeyword(message, "To:", Holds("c"), kHeaderField));
    EXPECT_FALSE(FindFieldText(message, "To:", "spy\nBOSS", {.fold = true}));
    EXPECT_TRUE(FindFieldText(message, "To:", "none\nspy", {}));
}

TEST(HeaderSearch, MatchesDecodedFieldsThatWordsCannotForgeOrSwallow) {
    const std::string_view message = "Subject: =?x?Q?top_=0D=0ATo:_boss?= =?x?b?\r\nTo: =?x?B?c3B5?=\r\n\r\n";
    EXPECT_EQ(MatchDecodedField(message, "To:", Holds("spy"), kHeaderField),
              "Subject: top   To: boss =?x?b?\r\nTo: spy");
    EXPECT_FALSE(MatchDecodedField(message, "To:", Holds("boss"), kHeaderField));
    EXPECT_FALSE(MatchDecodedField("To: spy\r\n", "To:", Holds("spy"), kHeaderField));
}

TEST(HeaderSearch, HintsAtAttachments) {
    EXPECT_TRUE(HasAttachment("Subject: s\r\n\r\nM is a line"));
    EXPECT_FALSE(HasAttachment("Subject: s\r\n\r\nMy attachments"));
}

TEST(EncodedWords, AreDecoded) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"=?ISO-8859-1?Q?=E9t=E9_?=x", "\xE9t\xE9 x"},
        {"a =?u?b?Yg==?=\r\n =?u?q?c?= d", "a bc d"},
        {"1=?2 =?u?q?ok?= =?u?q?open", "1=?2 ok =?u?q?open"},
        {"=?iso-2022-jp?B?GyRCMCEbKEI=?= =?EUC-JP?Q?=A4=A2?=", "\x88\x9F\x82\xA0"},
        {"=?UTF-8?B?44GC?=", "あ"},
    };
    for (const auto& [text, decoded] : cases) EXPECT_EQ(DecodeEncodedWords(text, CodePage::Japanese), decoded);
}

}  // namespace
}  // namespace ql
