/*
 * Checks the text lines kept for new stations, newest first, and that their saved form loads back
 * byte for byte.
 */
#include "store/lists/NewActivityList.h"

#include <gtest/gtest.h>

#include "store/tables/StationTable.h"
#include "support/TestHome.h"

namespace ql {
namespace {

TEST(NewActivityList, KeepsOneLinePerAskedForStationWithTheNewestFirstInItsFile) {
    TestHome home;
    home.options.showNewActivityTab = true;
    const CMyNetwork network(home.settings);
    CStationTable stations(StationSide::Client, network, home.options, home.notices);
    NewActivityList list(stations, stations, home.options);
    const StationId id = stations.AddStation({.name = "two\nlines", .ip = {10, 0, 0, 1}});

    list.OnNewStation({false, id, SessionType::Http, 1000});
    // The flag alone differs from the call before, and no second line comes of it.
    list.OnNewStation({true, id, SessionType::Http, 1000});
    const auto first = list.ChangesSince(0);
    ASSERT_EQ(first.rows.size(), 1U);
    // The first 23 characters are skipped; the line break in the station's name is shown as a
    // space.
    EXPECT_EQ(first.rows[0].substr(23), " Client two lines started HTTP (World Wide Web) for the first time");

    list.OnNewStation({false, id, SessionType::Ftp, 2000});
    const auto second = list.ChangesSince(first.revision);
    ASSERT_EQ(second.rows.size(), 1U);
    const ByteBuffer file = list.Save();
    EXPECT_EQ(AsText(file), second.rows[0] + "\r\n" + first.rows[0] + "\r\n" + '\0');

    list.Clear();
    // An empty list is saved as the closing zero byte alone.
    EXPECT_EQ(list.Save(), ByteBuffer{0});
    ASSERT_TRUE(list.Load(file));
    EXPECT_EQ(list.Save(), file);
}

}  // namespace
}  // namespace ql
