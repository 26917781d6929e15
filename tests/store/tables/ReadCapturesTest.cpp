#include "store/tables/ReadCaptures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/support/TempFolder.h"

namespace ql {
namespace {

const CaptureIdentity kFirst{
    .device = 8, .inode = 12, .size = 4096, .modified = 1'700'000'000'123'456'789, .path = "/srv/dumps/monday.pcap"};

TEST(ReadCaptures, KnowsAFileByAllItsMarksAndKeepsOneEntryForEachPath) {
    ReadCaptures table;
    table.Add(kFirst);
    EXPECT_TRUE(table.Contains(kFirst));
    for (const auto& change : std::vector<std::function<void(CaptureIdentity&)>>{
             [](CaptureIdentity& file) { ++file.device; }, [](CaptureIdentity& file) { ++file.inode; },
             [](CaptureIdentity& file) { file.size += 24; }, [](CaptureIdentity& file) { ++file.modified; },
             [](CaptureIdentity& file) { file.path = "/srv/dumps/tuesday.pcap"; }}) {
        CaptureIdentity other = kFirst;
        change(other);
        EXPECT_FALSE(table.Contains(other)) << other.path << ' ' << other.size;
    }

    CaptureIdentity grown = kFirst;
    grown.size += 24;
    table.Add(grown);
    table.Add(grown);
    EXPECT_EQ(table.Count(), 1U);
    EXPECT_FALSE(table.Contains(kFirst));
}

TEST(ReadCaptures, ComesBackFromItsFileAndRefusesADamagedOne) {
    ReadCaptures table;
    table.Add(kFirst);
    table.Add({.device = 1, .inode = 2, .size = 3, .modified = -4, .path = "/tmp/a b/ünï.pcap"});
    const ByteBuffer file = table.Save();

    ReadCaptures loaded;
    ASSERT_TRUE(loaded.Load(file));
    EXPECT_EQ(loaded.Count(), 2U);
    EXPECT_TRUE(loaded.Contains(kFirst));

    ByteBuffer wrongVersion = file;
    wrongVersion[12] = 9;
    ByteBuffer longer = file;
    longer.push_back(0);
    for (const ByteBuffer& damaged : {ByteBuffer(file.begin(), file.end() - 1), wrongVersion, longer, ByteBuffer{}}) {
        EXPECT_FALSE(loaded.Load(damaged)) << damaged.size();
        EXPECT_EQ(loaded.Count(), 2U);
    }
}

TEST(ReadCaptures, TellsAFileByWhereItLivesAndWhenItChanged) {
    const TempFolder folder;
    const Path file = folder / "one.pcap";
    WriteText(file, "frames");
    const std::optional<CaptureIdentity> identity = IdentityOf(folder / "." / "one.pcap");
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->path, file.string());
    EXPECT_EQ(identity->size, 6U);
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(1));
    EXPECT_NE(IdentityOf(file), identity);
    EXPECT_EQ(IdentityOf(folder / "none.pcap"), std::nullopt);
}

}  // namespace
}  // namespace ql
