#include "core/RecordChain.h"

#include <gtest/gtest.h>

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

namespace ql {
namespace {

std::vector<int32_t> Walk(const ChainIndex& chain) {
    std::vector<int32_t> offsets;
    for (int32_t entry = chain.First(); entry != ChainIndex::kNone;) offsets.push_back(chain.GetNext(entry));
    return offsets;
}

TEST(ChainIndex, KeepsItsOrderThroughInsertionAndRemoval) {
    ChainIndex chain;
    chain.Append(100);
    chain.Append(200);
    EXPECT_TRUE(chain.InsertBefore(0, 300));
    EXPECT_FALSE(chain.InsertBefore(6, 400));
    EXPECT_EQ(Walk(chain), (std::vector{300, 100, 200}));

    EXPECT_TRUE(chain.Remove(0));
    EXPECT_FALSE(chain.Remove(0));
    EXPECT_TRUE(chain.Remove(12));
    chain.Append(500);
    EXPECT_EQ(Walk(chain), (std::vector{300, 500}));
    int32_t removed = 0;
    EXPECT_EQ(chain.GetNext(removed), 100);
}

TEST(RecordChain, LoadsWhatItSavedAndRefusesDamage) {
    CRecordChain saved(2);
    saved.Append({7, "one", AsBytes("xy")});
    saved.Append({8, "two"});
    ByteBuffer file;
    ByteWriter out(file);
    saved.Save(out);

    CRecordChain chain(2);
    ByteReader whole(file);
    ASSERT_TRUE(chain.Load(whole));

    const struct {
        const char* what;
        size_t at;
        int32_t value;
    } damages[] = {
        {"capacity", 0, INT32_MAX}, {"used bytes", 4, 48}, {"first", 8, 6},       {"last", 12, 0},
        {"data offset", 16, 17},    {"loop", 32, 0},       {"data size", 52, 21}, {"name without end", 56, 16},
    };
    for (const auto& damage : damages) {
        ByteBuffer bad = file;
        ByteWriter(bad).Patch(damage.at, damage.value);
        ByteReader in(bad);
        EXPECT_FALSE(chain.Load(in)) << damage.what;
    }

    const std::vector<ChainRecord> records = chain.Records();
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(AsText(records[0].tail), "xy");
    EXPECT_EQ(records[1].id, 8);
    EXPECT_EQ(records[1].name, "two");
}

}  // namespace
}  // namespace ql
