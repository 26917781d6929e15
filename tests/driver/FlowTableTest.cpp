#include "driver/tables/FlowTable.h"

#include <gtest/gtest.h>

namespace ql::test {
namespace {

// The flow idle longest goes first, whichever way each was found: the last one, the one before it, or any other.
TEST(FlowTable, AFoundFlowIsActiveAgainWhereverItStood) {
    const auto key = [](uint16_t port) { return FlowKey({Ipv4Address{10, 0, 0, 1}, port}, {{10, 0, 0, 2}, 80}); };
    for (const uint16_t found : {1, 2, 3}) {
        FlowTable<int> table(8);
        for (const uint16_t port : {1, 2, 3}) table.FindOrAdd(key(port), 0s) = port;
        ASSERT_NE(table.Find(key(found), 100s), nullptr);
        EXPECT_EQ(*table.Find(key(found), 150s), found);
        for (const uint16_t port : {1, 2, 3}) {
            if (port == found) continue;
            EXPECT_EQ(table.Find(key(port), 150s), nullptr) << port << " beside " << found;
        }
    }
}

}  // namespace
}  // namespace ql::test
