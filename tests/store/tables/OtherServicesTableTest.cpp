#include "store/tables/OtherServicesTable.h"

#include <gtest/gtest.h>

#include "platform/ByteWriter.h"

namespace ql {
namespace {

TEST(OtherServicesTable, CountsEachServiceAndKeepsItThroughItsFile) {
    const auto tcp = OtherServiceKey::OfPort(0x2328, 6);
    const auto udp = OtherServiceKey::OfPort(0x2328, 17);
    EXPECT_EQ(tcp.key, 0x28232823U);
    EXPECT_EQ(ServiceKeyToFlags(OtherServiceKey::OfService(3, 6).keyWord), 0x40000006U);

    COtherServicesTable table;
    table.AddBytes(tcp, 4e9);
    table.AddBytes(udp, 10);
    const RevisionNumber seen = table.Revision();
    table.AddBytes(udp, 50);
    EXPECT_EQ(table.GetTotal(), 4e9 + 60);
    EXPECT_EQ(table.ChangesSince(seen).rows.size(), 1U);

    ByteBuffer file = table.Save();
    ASSERT_EQ(file.size(), 31U + 28 + 1024);
    const std::pair<size_t, int32_t> damages[] = {{15, 2}, {23, 27}, {23, INT32_MAX}, {41, 0}, {41, 28}};
    for (const auto& [at, value] : damages) {
        ByteBuffer bad = file;
        ByteWriter(bad).Patch(at, value);
        EXPECT_FALSE(table.Load(bad)) << at;
    }

    file[31 + 14 + 5] |= 0x80;  // the stored "changed" bit makes no other service
    ASSERT_TRUE(table.Load(file));
    table.AddBytes(udp, 1);
    const std::vector<OtherServiceRow> rows = table.ChangesSince(seen).rows;
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[1].service, udp);
    EXPECT_EQ(rows[1].bytes, 61);
}

}  // namespace
}  // namespace ql
