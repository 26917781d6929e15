#include "mail/AttachmentFiles.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace ql {
namespace {

mode_t ModeOf(const Path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(AttachmentFiles, KeepOnlyTheLastNameComponent) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"report.pdf", "report.pdf"},     {"../../etc/passwd", "passwd"},
        {"C:\\Temp\\..\\a.exe", "a.exe"}, {"..", "attachment"},
        {"dir/", "attachment"},           {" . ", "attachment"},
        {"a\nb\x01.txt", "a_b_.txt"},     {"", "attachment"},
    };
    for (const auto& [sent, kept] : cases) EXPECT_EQ(AttachmentFileName(sent, "attachment"), kept) << sent;
    EXPECT_EQ(AttachmentFileName("x/" + std::string(300, 'a') + ".pdf", "-").size(), 255U);
}

TEST(AttachmentFiles, AreWrittenPrivatelyAndNeverOverAnotherFile) {
    const Path parent = Path(testing::TempDir()) / "attachment-files";
    std::filesystem::remove_all(parent);
    std::filesystem::create_directories(parent);
    Path folder;
    {
        AttachmentFiles files(parent);
        const std::string bytes("a\0b\r\n", 5);
        const auto first = files.Save("../a.pdf", bytes);
        const auto second = files.Save("a.pdf", "other");
        ASSERT_TRUE(first && second);
        folder = first->parent_path();
        EXPECT_EQ(folder.parent_path(), parent);
        EXPECT_EQ(first->filename(), "a.pdf");
        EXPECT_EQ(second->filename(), "a (2).pdf");
        EXPECT_EQ(ModeOf(folder), 0700U);
        EXPECT_EQ(ModeOf(*first), 0600U);
        EXPECT_EQ(std::filesystem::file_size(*first), bytes.size());

        // A link planted under the next name is not followed.
        std::filesystem::create_symlink(parent / "victim", folder / "b.txt");
        const auto third = files.Save("b.txt", "x");
        ASSERT_TRUE(third);
        EXPECT_EQ(third->filename(), "b (2).txt");
        EXPECT_FALSE(std::filesystem::exists(parent / "victim"));

        files.Discard(*second);
        EXPECT_FALSE(std::filesystem::exists(*second));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(AttachmentFiles, ProgramsAreToldFromDocuments) {
    EXPECT_TRUE(IsLaunchableAttachment("a.bin",
                                       "\x7F"
                                       "ELF\x02"));
    EXPECT_TRUE(IsLaunchableAttachment("setup.txt", "MZ\x90"));
    EXPECT_TRUE(IsLaunchableAttachment("run", "#!/bin/sh\n"));
    EXPECT_TRUE(IsLaunchableAttachment("Start.DESKTOP", "[Desktop Entry]"));
    EXPECT_FALSE(IsLaunchableAttachment("a.pdf", "%PDF-1.4"));
}

}  // namespace
}  // namespace ql
