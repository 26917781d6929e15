#include <gtest/gtest.h>

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "store/support/TreeRecords.h"

namespace ql {
namespace {

constexpr size_t kVersionAt = 10, kCapacityAt = 14, kUsedAt = 18, kFreeHeadAt = 22, kNodesAt = 42;

ByteBuffer FileOf(std::initializer_list<EventRecord> records) {
    CTreeMDB store(TreeKind::Sessions);
    for (const EventRecord& record : records) store.QueueSession(record, 0);
    return store.Save();
}

ByteBuffer Patched(ByteBuffer file, size_t position, int32_t value) {
    ByteWriter(file).Patch(position, value);
    return file;
}

TEST(TreeFile, KeepsNodesFreeListAndOpenSessions) {
    CTreeMDB store(TreeKind::Sessions);
    for (int32_t n = 0; n < 1000; ++n) store.QueueSession(SessionRecord(SessionType::Ftp, n % 30, n % 7, n, n), 0);
    store.DeleteStationNode(SessionsOrdering::kClients, 3);
    const ByteBuffer file = store.Save();
    EXPECT_EQ(AsText(file).substr(0, kCapacityAt), std::string_view("QZTreeMDB\0\4\0\0\0", kCapacityAt));

    CTreeMDB loaded(TreeKind::Sessions);
    ASSERT_TRUE(loaded.Load(Patched(file, kVersionAt, 5)));
    EXPECT_EQ(loaded.Save(), file);
    for (CTreeMDB* both : {&store, &loaded}) {
        both->QueueSession(SessionRecord(SessionType::Ftp, 5, 5, 5, 5), TreeFlag::kEnded);
        both->QueueSession(SessionRecord(SessionType::Ftp, 3, 2, 2000, 2000), 0);
    }
    EXPECT_EQ(loaded.Save(), store.Save());
    EXPECT_EQ(loaded.Save().size(), file.size());
}

TEST(TreeFile, RefusesDamageAndKeepsWhatItHeld) {
    const ByteBuffer good = FileOf({SessionRecord(SessionType::Ftp, 1, 2, 100, 0)});
    const size_t leafLinks = kNodesAt + sizeof(TreeNode) + offsetof(TreeNode, links);
    const std::pair<const char*, ByteBuffer> cases[]{
        {"empty", {}},
        {"cut short", {good.begin(), good.end() - 1}},
        {"version 1", Patched(good, kVersionAt, 1)},
        {"above its capacity", Patched(good, kCapacityAt, 2)},
        {"no root", Patched(good, kUsedAt, 0)},
        {"a used node is free", Patched(good, kFreeHeadAt, 90)},
        {"a cycle", Patched(good, leafLinks + offsetof(NodeLinks, next), 90)},
        {"a link into a node", Patched(good, leafLinks + offsetof(NodeLinks, next), 91)},
        {"a link past the end", Patched(good, leafLinks + offsetof(NodeLinks, next), 90'000)},
        {"a wrong parent", Patched(good, leafLinks + offsetof(NodeLinks, parent), 90)},
        {"a child of a leaf", Patched(good, leafLinks + offsetof(NodeLinks, firstChild), 180)},
    };
    CTreeMDB store(TreeKind::Sessions);
    ASSERT_TRUE(store.Load(good));
    for (const auto& [name, file] : cases) {
        EXPECT_FALSE(store.Load(file)) << name;
        EXPECT_EQ(store.Save(), good) << name;
    }
}

TEST(TreeFile, UpgradesVersionsTwoAndThree) {
    const ByteBuffer file = FileOf({{.sessionType = SessionType::Other, .hostName = 5},
                                    {.sessionType = SessionType::Imap},
                                    {.sessionType = SessionType::Imap, .serviceOrActivity = 1}});
    CTreeMDB store(TreeKind::Sessions);
    ASSERT_TRUE(store.Load(Patched(file, kVersionAt, 3)));
    EXPECT_EQ(Outline(store, 0), "P18(M0(n0)) P19(C0(S0(t0))) P16(V0(C0(S0(t0))))");
    EXPECT_EQ(store.GetLeafRecord(Leaves(store).back().id)->hostName, 0);

    ASSERT_TRUE(store.Load(Patched(file, kVersionAt, 2)));
    EXPECT_EQ(Outline(store, 0), "P20(M0(n0)) P21(C0(S0(t0))) P16(V0(C0(S0(t0))))");
}

TEST(TreeFile, ConvertsTheFileWithThreeOrderings) {
    constexpr int32_t kOldNodeSize = 74;
    const ByteBuffer current = FileOf({SessionRecord(SessionType::Ftp, 1, 2, 100, 9)});
    ByteReader in(ByteView(current).subspan(kNodesAt));
    ByteBuffer old;
    ByteWriter out(old);
    for (const int32_t word : {4096, static_cast<int32_t>(in.Remaining() / 90 * kOldNodeSize), -1, 0, 0, 0, 0})
        out.I32LE(word);
    while (!in.AtEnd()) {
        out.Bytes(in.Bytes(offsetof(TreeNode, links)));
        for (int link = 0; link < 12; ++link) {
            const int32_t offset = in.I32LE();
            out.I32LE(offset < 0 ? offset : offset / 90 * kOldNodeSize);
        }
        in.Skip(sizeof(NodeLinks));
    }

    CTreeMDB store(TreeKind::Sessions);
    ASSERT_TRUE(store.Load(old));
    EXPECT_EQ(store.Save(), current);
    EXPECT_FALSE(CTreeMDB(TreeKind::Blocks).Load(old));
}

}  // namespace
}  // namespace ql
