#include "store/tables/TextTable.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace ql {
namespace {

TEST(TextTable, GivesOneIdToEachTextWhateverItsCase) {
    CTextTable users(TextTableKind::UserNames);
    EXPECT_EQ(users.FindId("c"), kNoText);
    EXPECT_EQ(users.GetId("c"), 0x06000001);
    EXPECT_EQ(users.GetId("  C"), 0x06000001);
    EXPECT_EQ(users.GetId("ab"), 0x06000002);
    EXPECT_EQ(users.GetId("   "), users.GetId(""));
    EXPECT_EQ(users.GetText(users.GetId("")), "<>");
    EXPECT_EQ(users.GetText(users.GetId("J\xFCrgen\xE9\xE9\xE9")), "J\xFCrgen\xE9\xE9\xE9");
    EXPECT_EQ(users.GetText(0x06000003), " ");
    EXPECT_EQ(CTextTable(TextTableKind::MiscTexts).GetId("c"), 'C' << 19 | 1);
}

TEST(TextTable, KeepsItsIdsThroughItsFile) {
    CTextTable saved(TextTableKind::UserNames);
    const TextId c = saved.GetId("C");
    saved.GetId("ab");
    const ByteBuffer file = saved.Save();
    EXPECT_LT(AsText(file).find("ab", 16), AsText(file).find("C", 16));

    CTextTable users(TextTableKind::UserNames);
    ASSERT_TRUE(users.Load(file));
    EXPECT_FALSE(users.Load(ByteView(file).first(file.size() - 1)));
    EXPECT_EQ(users.GetId("c"), c);
    EXPECT_EQ(users.GetId("ba"), 0x06000003);

    // Without a heading it is a file of the oldest kind, which places texts by their first letter.
    ASSERT_TRUE(users.Load(ByteView(file).subspan(16)));
    EXPECT_EQ(users.GetId("c"), c);
    EXPECT_EQ(users.GetId("ba") >> 25, 'B' - ' ');
    users.Clear();
    EXPECT_EQ(users.GetId("ba"), 0x06000001);
}

TEST(TextTable, ADamagedFileYieldsTheTextsBeforeTheDamageAndNoIdTwice) {
    CTextTable saved(TextTableKind::UserNames);
    const TextId ann = saved.GetId("ann");
    const TextId zed = saved.GetId("zed");
    ASSERT_LT(ann >> 25, zed >> 25) << "ann's bucket comes first in the file";
    const ByteBuffer file = saved.Save();

    // Cut inside zed's chain, after its bucket and counter.
    const ByteView cut = ByteView(file).first(AsText(file).rfind("zed"));
    CTextTable users(TextTableKind::UserNames);
    EXPECT_FALSE(users.Load(cut));
    EXPECT_EQ(users.Count(), 0U) << "a failed load changes nothing";
    users.Salvage();
    EXPECT_EQ(users.Kept().count, 1U);
    EXPECT_EQ(users.GetText(ann), "ann");
    EXPECT_EQ(users.GetText(zed), " ");
    EXPECT_NE(users.GetId("zed"), zed) << "another text must never take the id that the trees hold for zed";

    CTextTable again(TextTableKind::UserNames);
    ASSERT_TRUE(again.Load(users.Save()));
    EXPECT_EQ(again.GetId("zed"), users.GetId("zed"));
}

// Threads that meet the same new texts at once, in opposite orders, must each be given the one id of each text.
TEST(TextTable, ThreadsAddingTheSameTextsAtOnceGetOneIdForEach) {
    constexpr int kTexts = 2000;
    constexpr int kThreads = 4;
    CTextTable texts(TextTableKind::MiscTexts);
    std::vector<std::vector<TextId>> seen(kThreads, std::vector<TextId>(kTexts));
    {
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < kThreads; ++thread) {
            threads.emplace_back([&, thread] {
                for (int i = 0; i < kTexts; ++i) {
                    const int text = thread % 2 == 0 ? i : kTexts - 1 - i;
                    seen[thread][text] = texts.GetId("/page" + std::to_string(text));
                }
            });
        }
    }
    EXPECT_EQ(texts.Count(), size_t{kTexts});
    for (int text = 0; text < kTexts; ++text) {
        for (int thread = 1; thread < kThreads; ++thread) ASSERT_EQ(seen[thread][text], seen[0][text]) << text;
        ASSERT_EQ(texts.GetText(seen[0][text]), "/page" + std::to_string(text));
    }
}

}  // namespace
}  // namespace ql
