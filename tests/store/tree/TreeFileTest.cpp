#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/support/TempFolder.h"
#include "store/support/TreeRecords.h"
#include "store/tree/TreeFile.h"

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

/// The fields of one stored node, as the file has them.
struct StoredNode {
    uint8_t kind = 0;
    std::array<int32_t, 5> values{};  // key, then the words at offsets 5, 9, 13 and 17
    uint8_t flags = 0;
    int32_t itemHandle = 0;
    std::array<int32_t, 16> links{};
};

std::vector<StoredNode> StoredNodes(const ByteBuffer& file) {
    ByteReader in(ByteView(file).subspan(kNodesAt));
    std::vector<StoredNode> nodes;
    while (!in.AtEnd()) {
        StoredNode& node = nodes.emplace_back();
        node.kind = in.U8();
        for (int32_t& value : node.values) value = in.I32LE();
        node.flags = in.U8();
        node.itemHandle = in.I32LE();
        for (int32_t& link : node.links) link = in.I32LE();
    }
    return nodes;
}

const StoredNode& NodeOfKind(const std::vector<StoredNode>& nodes, uint8_t kind) {
    const auto node = std::ranges::find(nodes, kind, &StoredNode::kind);
    if (node == nodes.end()) throw std::logic_error("no node of kind " + std::to_string(kind));
    return *node;
}

TEST(TreeFile, PutsEachFieldWhereTheFileKeepsIt) {
    const EventRecord page{.sessionType = SessionType::Http,
                           .client = 11,
                           .server = 12,
                           .title = 16,
                           .startTime = 17,
                           .eventId = 18,
                           .lastTime = 19,
                           .connectedServer = 20,
                           .url = 21,
                           .logId = 25,
                           .clientUser = 26,
                           .hostName = 27};
    constexpr int32_t kHttpCode = 6;
    const struct {
        TreeKind tree;
        uint8_t kind;
        std::array<int32_t, 5> values;
        uint8_t flags;
    } cases[]{
        {TreeKind::Sessions, 0, {kHttpCode, 0, 0, 0, 0}, 0},
        {TreeKind::Sessions, 1, {11, 26, 0, 0, 0}, 0},
        {TreeKind::Sessions, 2, {12, 27, 0, 0, 20}, 0},
        {TreeKind::Sessions, 8, {18, 0, 0, kHttpCode, 0}, 0},
        {TreeKind::Sessions, 0x86, {16, 25, 19, 18, 21}, 0x22},
        {TreeKind::Blocks, 8, {18 | INT32_MIN, 0, 0, 0, 0}, 0},
        {TreeKind::Blocks, 0x87, {17, 25, 19, 18 | INT32_MIN, 21}, 0x22},
    };
    for (const auto& expected : cases) {
        CTreeMDB store(expected.tree);
        store.QueueSession(page, TreeFlag::kNeverMerge | TreeFlag::kShown);
        const std::vector<StoredNode> nodes = StoredNodes(store.Save());
        const StoredNode& node = NodeOfKind(nodes, expected.kind);
        EXPECT_EQ(node.values, expected.values) << int{expected.kind};
        EXPECT_EQ(node.flags, expected.flags) << int{expected.kind};
        EXPECT_EQ(node.itemHandle, 0);

        const StoredNode& root = nodes.at(0);
        EXPECT_EQ(root.kind, 0xFF);
        EXPECT_EQ(root.values, (std::array{-1, -1, -1, -1, -1}));
        EXPECT_EQ(root.flags, 0xFF);
        EXPECT_EQ(root.itemHandle, -1);
        for (size_t link = 0; link < root.links.size(); ++link) {
            if (link % 4 != 1) {
                EXPECT_EQ(root.links[link], -1);
            }
        }
    }
}

TEST(TreeFile, FreedNodesFormTheFreeList) {
    CTreeMDB store(TreeKind::Sessions);
    store.QueueSession(SessionRecord(SessionType::Ftp, 1, 2, 100, kNoLog), 0);
    store.QueueSession(SessionRecord(SessionType::Ftp, 3, 2, 100, kNoLog), 0);
    store.DeleteStationNode(SessionsOrdering::kClients, 3);
    const ByteBuffer file = store.Save();
    const std::vector<StoredNode> nodes = StoredNodes(file);

    ByteReader in(ByteView(file).subspan(kFreeHeadAt));
    size_t freed = 0;
    for (int32_t node = in.I32LE(); node != -1; node = nodes.at(static_cast<size_t>(node) / 90).values[0]) {
        const StoredNode& free = nodes.at(static_cast<size_t>(node) / 90);
        ASSERT_EQ(node % 90, 0);
        EXPECT_EQ(free.kind, 0x7F);
        EXPECT_EQ(free.itemHandle, 0);
        EXPECT_EQ(free.links,
                  (std::array<int32_t, 16>{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
        ++freed;
    }
    // The leaf, and the eight level nodes of the four orderings that only it needed.
    EXPECT_EQ(freed, 9u);
    EXPECT_EQ(freed, nodes.size() - store.NodeCount());
}

size_t DamageFoundWalkingAll(ByteView file) {
    const SessionTree tree = ReadTreeFile(TreeKind::Sessions, file);
    for (Ordering ordering = 0; ordering < kOrderings; ++ordering) tree.ForEachLeaf(kRootOffset, ordering, [](auto) {});
    return tree.Block().DamageFound();
}

constexpr size_t kLeafLinks = kNodesAt + sizeof(TreeNode) + offsetof(TreeNode, links);

// Damage that a node shows by itself is found on loading.
TEST(TreeFile, RefusesDamageAndKeepsWhatItHeld) {
    const ByteBuffer good = FileOf({SessionRecord(SessionType::Ftp, 1, 2, 100, 0)});
    const std::pair<const char*, ByteBuffer> cases[]{
        {"empty", {}},
        {"cut short", {good.begin(), good.end() - 1}},
        {"version 1", Patched(good, kVersionAt, 1)},
        {"above its capacity", Patched(good, kCapacityAt, 2)},
        {"no root", Patched(good, kUsedAt, 0)},
        {"a used node is free", Patched(good, kFreeHeadAt, 90)},
        {"a child of a leaf", Patched(good, kLeafLinks + offsetof(NodeLinks, firstChild), 180)},
        {"a level node in two orderings", Patched(good, kNodesAt + 2 * sizeof(TreeNode) + 42, 0)},
    };
    CTreeMDB store(TreeKind::Sessions);
    ASSERT_TRUE(store.Load(good));
    for (const auto& [name, file] : cases) {
        EXPECT_FALSE(store.Load(file)) << name;
        EXPECT_EQ(store.Save(), good) << name;
    }
}

// Links that contradict each other are found when their list is first walked. The list ends before the node that
// breaks it, the other orderings keep the session, saving keeps the damaged bytes, and changes go on soundly.
TEST(TreeFile, LeavesOutOfAListWhatFollowsItsDamage) {
    const ByteBuffer good = FileOf({SessionRecord(SessionType::Ftp, 1, 2, 100, 0)});
    constexpr const char* kLeft = "P4(C1(S2(t100)))";
    constexpr const char* kLeftOut = "P4(C1(S2))";
    const struct {
        const char* name;
        size_t field;
        int32_t value;
        const char* shown;
    } cases[]{
        {"a cycle", offsetof(NodeLinks, next), 90, kLeft},
        {"a link into a node", offsetof(NodeLinks, next), 91, kLeft},
        {"a link past the end", offsetof(NodeLinks, next), 90'000, kLeft},
        {"a link far past the end", offsetof(NodeLinks, next), 1'999'999'980, kLeft},
        {"a link before the start", offsetof(NodeLinks, next), -90, kLeft},
        {"a wrong parent", offsetof(NodeLinks, parent), 90, kLeftOut},
        {"a link to the root", offsetof(NodeLinks, previous), 0, kLeftOut},
    };
    for (const auto& damage : cases) {
        const ByteBuffer file = Patched(good, kLeafLinks + damage.field, damage.value);
        CTreeMDB store(TreeKind::Sessions);
        ASSERT_TRUE(store.Load(file)) << damage.name;
        EXPECT_EQ(Outline(store, 0), damage.shown) << damage.name;
        EXPECT_EQ(Outline(store, SessionsOrdering::kClients), "C1(P4(S2(t100)))") << damage.name;
        EXPECT_EQ(store.Save(), file) << damage.name;
        // A branch that the damage left empty goes when what holds it is deleted.
        CTreeMDB emptied(TreeKind::Sessions);
        ASSERT_TRUE(emptied.Load(file));
        emptied.DeleteSubtree(0, kRootNode);
        EXPECT_EQ(Outline(emptied, 0), "") << damage.name;

        store.QueueSession(SessionRecord(SessionType::Ftp, 1, 2, 200, 1), 0);
        store.Flush();
        const bool kept = damage.shown == kLeft;
        EXPECT_EQ(Outline(store, 0), kept ? "P4(C1(S2(t100 t200)))" : "P4(C1(S2(t200)))") << damage.name;
        store.DeleteStationNode(SessionsOrdering::kClients, 1);
        EXPECT_TRUE(store.IsEmpty()) << damage.name;
        EXPECT_EQ(DamageFoundWalkingAll(store.Save()), 0u) << damage.name;
    }
}

// Damage to any node of any of many lists is found, once.
TEST(TreeFile, FindsDamageAnywhereInAWideTree) {
    CTreeMDB store(TreeKind::Sessions);
    for (int32_t n = 0; n < 1000; ++n) store.QueueSession(SessionRecord(SessionType::Ftp, n % 30, n % 7, n, n), 0);
    const ByteBuffer good = store.Save();
    const size_t count = (good.size() - kNodesAt) / sizeof(TreeNode);
    size_t tried = 0;
    for (const size_t slot : {count / 3, count / 2, count - 1}) {
        for (Ordering ordering = 0; ordering < kOrderings; ++ordering) {
            const size_t links = kNodesAt + slot * sizeof(TreeNode) + offsetof(TreeNode, links) +
                                 static_cast<size_t>(ordering) * sizeof(NodeLinks);
            // A node that is not in this ordering is never walked there.
            if (ByteReader(ByteView(good).subspan(links)).I32LE() == kNoNode) continue;
            const auto self = static_cast<int32_t>(slot * sizeof(TreeNode));
            for (const size_t field :
                 {offsetof(NodeLinks, parent), offsetof(NodeLinks, previous), offsetof(NodeLinks, next)}) {
                EXPECT_EQ(DamageFoundWalkingAll(Patched(good, links + field, self)), 1u)
                    << slot << " " << ordering << " " << field;
                ++tried;
            }
        }
    }
    EXPECT_GE(tried, 12u);
    EXPECT_EQ(DamageFoundWalkingAll(good), 0u);
}

// A file of the current version is read as it is used. The tree is the same, and saving passes the file by until
// something changes; after the file has been replaced, the tree still reads the nodes it was loaded with.
TEST(TreeFile, AMappedFileGivesTheSameTreeAndIsSavedUntilItChanges) {
    TempFolder folder;
    const Path path = folder / "Sessions.dat";
    CTreeMDB filled(TreeKind::Sessions);
    for (int32_t n = 0; n < 1000; ++n) filled.QueueSession(SessionRecord(SessionType::Ftp, n % 30, n % 7, n, n), 0);
    filled.DeleteStationNode(SessionsOrdering::kClients, 3);
    SaveTable(filled, folder.Get());

    CTreeMDB mapped(TreeKind::Sessions);
    ASSERT_EQ(mapped.LoadFile(path), LoadResult::Loaded);
    const auto expectSame = [&](LogId highest) {
        for (Ordering ordering = 0; ordering < kOrderings; ++ordering)
            EXPECT_EQ(Outline(mapped, ordering), Outline(filled, ordering)) << ordering;
        EXPECT_EQ(mapped.LeafCount(), filled.LeafCount());
        EXPECT_EQ(mapped.NodeCount(), filled.NodeCount());
        EXPECT_EQ(mapped.HighestLogId(), highest);
        EXPECT_EQ(mapped.GetLeafRecord(mapped.FindLeafOfLog(500).value()),
                  filled.GetLeafRecord(*filled.FindLeafOfLog(500)));
        EXPECT_FALSE(mapped.FindLeafOfLog(3).has_value());
    };
    expectSame(999);
    const File loaded = File::Open(path, File::Mode::Read);
    EXPECT_TRUE(mapped.IsSavedIn(path));
    EXPECT_FALSE(mapped.IsSavedIn(folder / "Blocks.dat"));
    SaveTable(mapped, folder.Get());
    EXPECT_TRUE(loaded.IsAt(path));

    for (CTreeMDB* both : {&filled, &mapped}) both->QueueSession(SessionRecord(SessionType::Ftp, 3, 2, 2000, 2000), 0);
    EXPECT_FALSE(mapped.IsSavedIn(path));
    SaveTable(mapped, folder.Get());
    EXPECT_FALSE(loaded.IsAt(path));
    EXPECT_EQ(ReadFile(path), filled.Save());
    expectSame(2000);
}

// Only a file that saving would write again byte for byte is passed by.
TEST(TreeFile, OtherFilesAreWrittenAgainAndDamagedOnesAreRefused) {
    TempFolder folder;
    const Path path = folder / "Sessions.dat";
    const ByteBuffer good = FileOf({SessionRecord(SessionType::Ftp, 1, 2, 100, 0)});
    const std::pair<const char*, ByteBuffer> cases[]{
        {"version 5", Patched(good, kVersionAt, 5)},
        {"version 3", Patched(good, kVersionAt, 3)},
        {"a cursor", Patched(good, kFreeHeadAt + 4, 90)},
        {"a shown node", Patched(good, kNodesAt + sizeof(TreeNode) + offsetof(TreeNode, itemHandle), 7)},
    };
    for (const auto& [name, file] : cases) {
        SaveAtomically(path, file);
        CTreeMDB store(TreeKind::Sessions);
        ASSERT_EQ(store.LoadFile(path), LoadResult::Loaded) << name;
        EXPECT_FALSE(store.IsSavedIn(path)) << name;
        EXPECT_EQ(store.Save(), good) << name;
    }

    CTreeMDB store(TreeKind::Sessions);
    EXPECT_EQ(store.LoadFile(folder / "Blocks.dat"), LoadResult::Missing);
    SaveAtomically(path, Patched(good, kFreeHeadAt, 90));
    EXPECT_EQ(store.LoadFile(path), LoadResult::Damaged);
    EXPECT_TRUE(store.IsEmpty());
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
