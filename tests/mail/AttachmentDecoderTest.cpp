#include "mail/AttachmentDecoder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/Blowfish.h"
#include "store/log/SessionFile.h"
#include "store/log/SessionLogFolder.h"
#include "support/TestHome.h"

namespace ql {
namespace {

using namespace std::literals;
using enum MailEncoding;

TEST(AttachmentDecoder, DecodesPartsLineByLineUpToTheirEnd) {
    const struct {
        MailEncoding encoding;
        std::string content;
        std::optional<std::string> bytes;
    } cases[] = {
        // Three lines before a boundary are all written, and the boundary's letters give no bytes.
        {Base64, "YWJj\r\nZGVm\r\nZ2hp\r\n--b--\r\n", "abcdefghi"},
        // A footer of words that happen to be base64 letters adds nothing.
        {Base64, "YWJj\r\nZA==\r\nThanks Bob\r\n", "abcd"},
        {Base64, "YWJj\r\nThanks, Bob\r\nZGVm\r\n", "abc"},
        {Base64, "YW\r\nJj \t\r\n\r\nZA\r\n", "abcd"},
        {Base64, "\r\n\r\nYWJj", "abc"},
        {Base64, "Hello there!\r\nYWJj\r\n", std::nullopt},
        {Base64, "", std::nullopt},
        // Unencoded parts are their bytes, bare line feeds and all.
        {Binary, "\n\r\x00\xFF\r\n\n"s, "\n\r\x00\xFF\r\n\n"s},
        {SevenBit, "a\nb\r\nc \t", "a\nb\r\nc \t"},
        {EightBit, "\xE4\n", "\xE4\n"},
        {QuotedPrintable, "a=3Db\nc=\n=E4 \r\nd=ZZ", "a=b\nc\xE4\r\nd=ZZ"},
        {Unknown, "text", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodePart({.encoding = c.encoding, .content = c.content}), c.bytes) << c.content;
    }
}

TEST(AttachmentDecoder, UnpacksBinHexThatIsDeclaredAsIs) {
    const std::string binHex = "(This file must be converted with BinHex 4.0)\r\n:3C!%N!\"#:\r\n";
    for (const MailEncoding encoding : {SevenBit, Binary}) {
        EXPECT_EQ(DecodePart({.encoding = encoding, .subtype = "MAC-BINHEX40", .content = binHex}),
                  "AAAA\x90"
                  "B");
    }
}

TEST(TransferEncoding, StrictDecodersRefuseMisplacedEscapes) {
    const std::pair<std::string_view, std::optional<std::string>> base64[] = {
        {"YWJj\r\nZA==", "abcd"}, {"YWI=", "ab"},         {"YQ==YWJj", "aabc"},  {"Y*W Jj", "abc"},
        {"Y=Q=", std::nullopt},   {"=YWJ", std::nullopt}, {"YQ=", std::nullopt}, {"YWJj=", std::nullopt},
    };
    for (const auto& [text, bytes] : base64) EXPECT_EQ(DecodeBase64(text), bytes) << text;

    const std::pair<std::string_view, std::optional<std::string>> quoted[] = {
        {"=41=\r\nB", "AB"},    {"a=3db", "a=b"}, {"a= \t\r\nb=\nc", "abc"}, {"end=", "end"},
        {"a=4G", std::nullopt}, {"a=\r", "a"},    {"a=b", std::nullopt},
    };
    for (const auto& [text, bytes] : quoted) EXPECT_EQ(DecodeQuotedPrintable(text), bytes) << text;
}

TEST(MailMessage, CountsLinesAndSizesOfParts) {
    const MailMessage message = ParseMailMessage(
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain; charset\r\n\r\n"
        "one\r\ntwo\r\n--b\r\nContent-Type: image/png; name=\r\n\r\nAAAA\r\n--b--\r\n"s);
    const auto& parts = message.body.parts;
    ASSERT_EQ(parts.size(), 2U);
    EXPECT_EQ(parts[0].size, 8U);
    EXPECT_EQ(parts[0].lines, 1U);
    EXPECT_EQ(FindParameter(parts[0].parameters, "CHARSET"), "UNKNOWN");
    EXPECT_EQ(FindParameter(parts[1].parameters, "NAME"), "UNKNOWN");
    EXPECT_EQ(parts[1].size, 4U);
    EXPECT_EQ(parts[1].lines, 0U);  // counted for texts and messages only
}

TEST(MailMessage, CutsTheDotLineOnlyOfProtocolMessages) {
    const std::string stored = "Subject: s\r\n\r\nbody\r\n.\r\n";
    EXPECT_EQ(ParseMailMessage(stored).body.content, "body\r\n");
    EXPECT_EQ(ParseMailMessage(stored, MailFraming::None).body.content, "body\r\n.\r\n");
    const MailMessage fetched = ParseMailMessage("+OK\r\n" + stored);
    EXPECT_EQ(fetched.textOffset, 5U);
}

TEST(AttachmentFiles, NamesAreMadeSafe) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"../../.bashrc", "_bashrc"},       {"...x", "___x"},   {"a<b>|c?.pdf", "a_b__c_.pdf"},
        {"Grüße (1).txt", "Grüße (1).txt"}, {"..", "Untitled"}, {"", "Untitled"},
        {"x:y*\"z\".doc", "x_y__z_.doc"},
    };
    for (const auto& [sent, safe] : cases) EXPECT_EQ(MakeSafeFileName(sent), safe) << sent;
    // A cut never leaves half a character.
    const std::string cut = MakeSafeFileName(std::string(300, 'a') + "\xC3\xA4" + std::string(254, 'b'));
    EXPECT_EQ(cut, std::string(254, 'b'));
    EXPECT_LE(MakeSafeFileName("x/" + std::string(300, 'a') + ".pdf").size(), 255U);
}

TEST(AttachmentFiles, JavaArchivesCountAsPrograms) {
    EXPECT_TRUE(IsLaunchableAttachment("Tool.JAR", "PK\x03\x04"));
    EXPECT_FALSE(IsLaunchableAttachment("a.zip", "PK\x03\x04"));
}

mode_t ModeOf(const Path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

/// A log holding one message record, and a decoder whose desktop only records what it was asked.
class SavingAndOpening : public testing::Test {
protected:
    void SetUp() override {
        SessionFile log(logs);
        ASSERT_TRUE(log.Create());
        ASSERT_EQ(log.OpenById(log.GetId(), LogAccess::Append), LogOpenResult::Opened);
        id = log.GetId();
        ASSERT_TRUE(log.AddRecord(LogRecordType::ServerData, AsBytes("250 OK\r\n"sv)));
        recordOffset = log.AddRecord(LogRecordType::ClientMessage, AsBytes(std::string_view(message))).value();
        ASSERT_TRUE(log.Close());
    }

    SessionFilePart PartOf(std::string_view content) const {
        return {id, recordOffset, message.find(content), content.size()};
    }

    DesktopOpener Desktop() {
        return {.findProgram = [this](const Path&) { return registered; },
                .launch =
                    [this](const Path& program, const Path& file) {
                        launched.push_back({program, file});
                        return launches;
                    }};
    }

    TestHome home;
    SessionLogFolder logs{home.workspace.LogFolder(), CBlowfish("key"), home.notices};
    const std::string base64Pdf = "JVBERi0xLjQKAA0K/w==";  // "%PDF-1.4\n", NUL, CR LF, 0xFF
    const std::string script = "#!/bin/sh\nrm -rf ~\n";
    const std::string message =
        "Subject: s\r\n\r\n--b\r\n\r\n" + base64Pdf + "\r\n--b\r\n\r\n" + script + "--b\r\n\r\nplain\nbare\n--b--\r\n";
    LogId id = kNoLog;
    uint64_t recordOffset = 0;
    std::string registered = "viewer.desktop";
    bool launches = true;
    std::vector<std::pair<Path, Path>> launched;
};

TEST_F(SavingAndOpening, SavedPartsAreTheSentBytes) {
    CAttachmentDecoder decoder(home.folder.Get(), Desktop());
    const Path pdf = home.folder.Get() / "saved.pdf";
    ASSERT_EQ(decoder.SaveFromSessionFile(pdf, Base64, "PDF", logs, PartOf(base64Pdf)), DecodeResult::Success);
    EXPECT_EQ(AsText(ReadFile(pdf).value()), "%PDF-1.4\n\0\r\n\xFF"s);
    EXPECT_EQ(ModeOf(pdf), 0600U);

    const Path plain = home.folder.Get() / "saved.txt";
    ASSERT_EQ(decoder.SaveFromSessionFile(plain, SevenBit, "PLAIN", logs, PartOf("plain\nbare\n")),
              DecodeResult::Success);
    EXPECT_EQ(AsText(ReadFile(plain).value()), "plain\nbare\n");

    EXPECT_EQ(decoder.SaveFromSessionFile(pdf, Base64, "", logs, PartOf(script)), DecodeResult::NotDecodable);
    EXPECT_EQ(decoder.SaveFromSessionFile(pdf, Base64, "", logs, {id, recordOffset, 5, message.size()}),
              DecodeResult::InputFailed);
    EXPECT_EQ(decoder.SaveFromSessionFile(home.folder.Get() / "no/such/folder", SevenBit, "", logs, PartOf(script)),
              DecodeResult::WriteFailed);
}

TEST_F(SavingAndOpening, FilesSavedOnTheirOwnAreReadFromTheirRegion) {
    CAttachmentDecoder decoder(home.folder.Get(), Desktop());
    const Path input = home.folder.Get() / "message.bin";
    SaveAtomically(input, AsBytes("12345678" + message));
    const Path output = home.folder.Get() / "out.pdf";
    const FilePart part{input, message.find(base64Pdf), 8, message.size(), base64Pdf.size()};
    ASSERT_EQ(decoder.SaveToFile(output, Base64, "PDF", part, nullptr), DecodeResult::Success);
    EXPECT_EQ(AsText(ReadFile(output).value()), "%PDF-1.4\n\0\r\n\xFF"s);
}

TEST_F(SavingAndOpening, OpensThroughTheDesktopFromAPrivateFolder) {
    CAttachmentDecoder decoder(home.folder.Get(), Desktop(), 50ms);
    int asked = 0;
    const OpenChoices choices{.confirmLaunch = [&](const Path&) { return ++asked, false; }, .chooseProgram = {}};
    ASSERT_EQ(decoder.OpenFromSessionFile("../../report.pdf", Base64, "PDF", logs, PartOf(base64Pdf), choices),
              DecodeResult::Success);
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(launched.size(), 1U);
    const auto& [program, opened] = launched[0];
    const Path file = opened;
    EXPECT_EQ(program, "xdg-open");
    EXPECT_EQ(file.filename(), "report.pdf");
    EXPECT_EQ(file.parent_path().parent_path(), home.folder.Get());
    EXPECT_EQ(ModeOf(file.parent_path()), 0700U);
    EXPECT_EQ(ModeOf(file), 0600U);
    EXPECT_EQ(AsText(ReadFile(file).value()), "%PDF-1.4\n\0\r\n\xFF"s);
    // The viewer has had its time to read it.
    EXPECT_TRUE(Eventually([&] { return !std::filesystem::exists(file); }));
}

TEST_F(SavingAndOpening, AsksBeforeAProgramIsLaunched) {
    CAttachmentDecoder decoder(home.folder.Get(), Desktop(), 50ms);
    std::vector<Path> asked;
    bool answer = false;
    const OpenChoices choices{.confirmLaunch = [&](const Path& file) { return asked.push_back(file), answer; },
                              .chooseProgram = {}};
    ASSERT_EQ(decoder.OpenFromSessionFile("../../.bashrc", SevenBit, "", logs, PartOf(script), choices),
              DecodeResult::Success);
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0].filename(), "_bashrc");
    EXPECT_TRUE(launched.empty());
    EXPECT_TRUE(Eventually([&] { return !std::filesystem::exists(asked[0]) && decoder.PendingDeletions() == 0; }));

    answer = true;
    ASSERT_EQ(decoder.OpenFromSessionFile("run.sh", SevenBit, "", logs, PartOf(script), choices),
              DecodeResult::Success);
    EXPECT_EQ(launched.size(), 1U);
}

TEST_F(SavingAndOpening, FallsBackToAChosenProgramAndReportsAFailedLaunch) {
    CAttachmentDecoder decoder(home.folder.Get(), Desktop(), 50ms);
    registered.clear();
    std::optional<Path> choice = "/usr/bin/viewer";
    const OpenChoices choices{.confirmLaunch = {}, .chooseProgram = [&](const Path&) { return choice; }};
    ASSERT_EQ(decoder.OpenFromSessionFile("a.pdf", Base64, "PDF", logs, PartOf(base64Pdf), choices),
              DecodeResult::Success);
    ASSERT_EQ(launched.size(), 1U);
    EXPECT_EQ(launched[0].first, "/usr/bin/viewer");
    EXPECT_TRUE(std::filesystem::exists(launched[0].second));  // the chosen program may read it late
    EXPECT_EQ(decoder.PendingDeletions(), 0U);

    choice.reset();
    ASSERT_EQ(decoder.OpenFromSessionFile("b.pdf", Base64, "PDF", logs, PartOf(base64Pdf), choices),
              DecodeResult::Success);
    EXPECT_EQ(launched.size(), 1U);

    registered = "viewer.desktop";
    launches = false;
    ASSERT_EQ(decoder.OpenFromSessionFile("c.pdf", Base64, "PDF", logs, PartOf(base64Pdf), choices),
              DecodeResult::NotOpened);
    EXPECT_FALSE(std::filesystem::exists(launched.back().second));
}

}  // namespace
}  // namespace ql
