#include "store/tables/OtherServicesTable.h"

#include <gtest/gtest.h>

#include <cstring>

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

TEST(OtherServicesTable, TheFileKeepsTheCapacityThatTheTableGrewTo) {
    constexpr size_t kCapacityAt = 19;
    const auto capacityOf = [](const ByteBuffer& file) {
        uint32_t capacity = 0;
        std::memcpy(&capacity, file.data() + kCapacityAt, sizeof capacity);
        return capacity;
    };
    COtherServicesTable table;
    for (ServiceId service = 0; service < 1023; ++service) table.AddBytes(OtherServiceKey::OfService(service, 6), 1);
    EXPECT_EQ(capacityOf(table.Save()), 1024U);
    table.AddBytes(OtherServiceKey::OfService(1023, 6), 1);
    EXPECT_EQ(capacityOf(table.Save()), 2048U);

    // A loaded file may raise the capacity but never lowers it; a reset starts again with one step.
    COtherServicesTable small;
    small.AddBytes(OtherServiceKey::OfPort(9000, 17), 5);
    ByteBuffer file = small.Save();
    ByteWriter(file).Patch(kCapacityAt, uint32_t{5000});
    ASSERT_TRUE(small.Load(file));
    EXPECT_EQ(capacityOf(small.Save()), 5000U);
    ASSERT_TRUE(table.Load(file));
    EXPECT_EQ(capacityOf(table.Save()), 5000U);
    ByteWriter(file).Patch(kCapacityAt, uint32_t{1024});
    ASSERT_TRUE(table.Load(file));
    EXPECT_EQ(capacityOf(table.Save()), 5000U);
    table.Reset();
    EXPECT_EQ(capacityOf(table.Save()), 1024U);
}

}  // namespace
}  // namespace ql
