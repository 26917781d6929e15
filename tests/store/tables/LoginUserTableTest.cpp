#include "store/tables/LoginUserTable.h"

#include <gtest/gtest.h>

#include "store/tables/TableFormat.h"

namespace ql {
namespace {

constexpr LoginUser kRemote{7, LogonKind::RemoteAccess};
constexpr LoginUser kDomain{7, LogonKind::DomainController};

TEST(LoginUserTable, FollowsLogonsAndCountsEachKindApart) {
    CLoginUserTable table;
    table.SetUser(1, 7, LogonKind::RemoteAccess);
    table.SetLink(1, 99);
    table.AddStationValue(1, SessionType::Http, 4e9);
    table.AddStationValue(1, SessionType::Http, 60);
    EXPECT_EQ(table.FindUser(1), kRemote);
    EXPECT_EQ(table.FindUser(1, LogonKind::DomainController), kNoText);
    EXPECT_EQ(table.GetTotals()[3], 4e9 + 60);

    table.SetUser(1, 7, LogonKind::DomainController);
    for (const int32_t link : {100, 101}) table.SetLink(1, link);
    table.AddStationValue(1, SessionType::Ftp, 5);
    table.SetUser(2, kNoText, LogonKind::DomainController);
    table.AddStationValue(2, SessionType::Ftp, 5);

    ByteBuffer file = table.Save();
    EXPECT_EQ(file.size(), 72U + 2 * 17 + 1024 + 2 * 53 + 1024);
    CLoginUserTable loaded;
    ASSERT_TRUE(loaded.Load(file));
    ByteWriter(file).Patch(72 + 17 + 12, 0);  // a loop
    EXPECT_FALSE(loaded.Load(file));

    EXPECT_EQ(loaded.GetLink(1), 100);
    EXPECT_EQ(loaded.FindUser(2), std::nullopt);
    const std::vector<LoginUserRow> rows = loaded.ChangesSince(0).rows;
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[1].login, kDomain);
    EXPECT_EQ(rows[1].amounts[2], 5);
    loaded.ResetCounters();
    EXPECT_EQ(CountActiveCategories(loaded.GetTotals(), true), 8);
}

TEST(LoginUserTable, ReadsTheOlderVersions) {
    for (const uint32_t version : {0, 1}) {
        ByteBuffer file;
        ByteWriter out(file);
        if (version > 0) WriteHeading(out, "QZLoginUser", version);
        const size_t amountBytes = version == 0 ? 36 : 40;
        const BucketChains one = BucketChains::Link({0}, 1);
        for (const int32_t field : {1024, 1, 1024, 1}) out.I32LE(field);
        out.Zeros(amountBytes);
        for (const int32_t field : {1, 7, -1, -1}) out.I32LE(field);
        out.Write(one.heads);
        for (const int32_t field : {7, 0}) out.I32LE(field);
        out.Write(25.0F);
        out.Zeros(amountBytes - 4);
        out.I32LE(-1);
        out.Write(one.heads);

        CLoginUserTable table;
        ASSERT_TRUE(table.Load(file)) << version;
        EXPECT_EQ(table.FindUser(1), kDomain);
        EXPECT_EQ(table.ChangesSince(0).rows.at(0).amounts, TrafficAmounts{25});
    }
}

}  // namespace
}  // namespace ql
