#include "views/log/LogReader.h"

#include <QCoreApplication>

#include <gmock/gmock.h>

#include <future>

#include "views/content/LogLoader.h"
#include "views/support/ViewsFixture.h"

namespace ql::test {
namespace {

using enum LogRecordType;
using Result = LogOutcome::Result;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using namespace std::string_literals;

constexpr TreeCode kTelnet{14};

template <class T>
std::string Raw(const T& value) {
    return std::string(AsText(BytesOf(value)));
}

std::string Record(uint32_t type, const std::string& data) {
    return Raw(type) + Raw(static_cast<uint32_t>(data.size())) + data;
}

class LogReaderTest : public AppFixture {
protected:
    std::string Read(LogRequest request) {
        if (request.from == 0) text = {};
        const auto add = [this](LogLines lines, int) { text.Add(std::move(lines)); };
        outcome = LogReader(logs, labels, std::move(request), add).Read();
        return Flatten(text);
    }

    SessionLogFolder& logs = app.Data().logs;
    NodeLabels labels{app.Data(), app.GetEngine().ruleTexts};
    LogText text;
    LogOutcome outcome;
};

TEST_F(LogReaderTest, KeysTypedOneByOneReadAsALine) {
    const LogId log = WriteLog(
        logs, {{ServerData, "$ "}, {ClientData, "l"}, {ClientData, "s"}, {ClientData, "\r\n"}, {ClientData, "x"}});
    EXPECT_EQ(Read({.log = log}), "Server -> Client\n$ \nClient -> Server\nls\nClient -> Server\nx\n");
}

TEST_F(LogReaderTest, TellsTheSidesApartAndPutsAddressesAndUrlInFront) {
    const Host client = At("10.0.0.5"), server = At("10.0.0.80");
    const SessionAddressBlock addresses{client.mac, server.mac, client.address, server.address, 4001, 80};
    CTextTable& texts = app.Data().miscTexts;
    const UrlRecord url{texts.GetId("http://"), texts.GetId("www.example"), texts.GetId("/%s"), 80};
    const LogId log = WriteLog(logs, {{TcpAddresses, Raw(addresses)},
                                      {ClientData, "one\r\ntwo\0\x1B"s},
                                      {LogRecordType{0x00650001}, "from neither side"},
                                      {ServerOtherData, "caf\xE9\n\nend\r\n"},
                                      {AlertUrlByHostName, Raw(url)}});

    EXPECT_EQ(Read({.log = log}),
              "http://www.example:80/%s\n\n"
              "Client IP = 10.0.0.5\nServer IP = 10.0.0.80\nClient physical address = 02:00:0A:00:00:05\n"
              "Server physical address = 02:00:0A:00:00:50\nClient port = 4001\nServer port = 80 TCP\n\n"
              "Client -> Server\none\ntwo..\nServer -> Client\ncafé\n\nend\n");
    EXPECT_EQ(text.Line(10).style, LineStyle::Client);
    EXPECT_EQ(text.Line(13).style, LineStyle::Server);
}

TEST_F(LogReaderTest, HexAndEbcdicKeepTheirColumns) {
    const LogId log = WriteLog(logs, {{ClientData, "0123456789abcdef\n\xE9\xC1\x81"}});
    EXPECT_EQ(Read({.log = log, .display = LogDisplay::Hex}),
              "Client -> Server\n"
              "30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  0123456789abcdef\n"
              "0A E9 C1 81                                       .éÁ.            \n");
    EXPECT_THAT(Read({.log = log, .display = LogDisplay::Ebcdic}),
                EndsWith("0A E9 C1 81                                       .ZAa            \n"));
}

TEST(LogFormatterTest, DecodesTheJapaneseEncodings) {
    for (const auto& [display, bytes] : {std::pair(LogDisplay::Ascii, "\x82\xA0"),
                                         {LogDisplay::Iso2022, "\x1B$B$\"\x1B(B"},
                                         {LogDisplay::Euc, "\xA4\xA2"}}) {
        LogFormatter formatter(display, CodePage::Japanese);
        formatter.BeginData(true);
        formatter.AddData(bytes);
        formatter.EndData();
        EXPECT_EQ(formatter.Take().body.Line(1).text, "あ");
    }
}

TEST_F(LogReaderTest, ALongEncipheredRecordComesOutWholeWhereverTheStepsCutIt) {
    std::string data;
    for (int line = 0; data.size() < 900'000; ++line) data += Format("line %d é\r\n", line);
    for (int count = 0; count < 200'000; ++count) data += "€";
    Read({.log = WriteLog(logs, {{ServerData, data}}, LogFlag::kEnciphered)});

    std::string joined;
    for (size_t index = 1; index < text.LineCount(); ++index) {
        const LogLine line = text.Line(index);
        ASSERT_LE(line.text.size(), LogFormatter::kLongestLine);
        joined += line.form == LineForm::TextGoesOn ? line.text : line.text + "\r\n";
    }
    EXPECT_TRUE(joined == data + "\r\n");
}

TEST_F(LogReaderTest, HiddenContentStaysHiddenInEveryFormat) {
    const LogId log =
        WriteLog(logs, {{ClientOtherData, "DATA"}, {ClientMessage, "to be\r\nkept"}}, LogFlag::kHiddenContent);
    EXPECT_EQ(Read({.log = log}), "Client -> Server\nDATA\nClient -> Server\n** **\n****\n");
    EXPECT_THAT(Read({.log = log, .display = LogDisplay::Hex}), HasSubstr("2A 2A 20 2A 2A 0D 0A"));
}

TEST_F(LogReaderTest, TheLimitIsAnOffsetInTheFile) {
    const LogId log = WriteLog(logs, {{AlertTitle, std::string(60'000, 't')}, {ClientData, std::string(10'000, 'x')}});
    EXPECT_EQ(Read({.log = log, .refuseLarge = true}), "");
    EXPECT_EQ(outcome.result, Result::TooLarge);
    EXPECT_EQ(std::ranges::count(Read({.log = log, .limit = kLargeLogSize}), 'x'), 65536 - 169 - 8 - 60'000 - 8);
}

TEST_F(LogReaderTest, GoingOnReplacesTheTailAndRepeatsNothing) {
    SessionFile file(logs);
    file.Create();
    file.AddRecord(UserName, AsBytes("alice"));
    file.AddRecord(ClientData, AsBytes("one"));
    const uint64_t fileEnd = file.GetSize();
    file.AddRecord(ServerData, AsBytes("two"));
    const auto dump = [](const std::string& data) { return ToBuffer(AsBytes(Record(0x00650066, data))); };

    EXPECT_EQ(Read({.log = file.GetId(), .limit = fileEnd, .dump = dump("tw")}),
              "Client -> Server\none\nServer -> Client\ntw\n");
    EXPECT_EQ(Read({.log = file.GetId(), .from = outcome.end, .dump = dump("three")}),
              "Client -> Server\none\nServer -> Client\ntwo\nServer -> Client\nthree\n");
}

TEST_F(LogReaderTest, TheWriterIsNeverLockedOutWhileLinesAreHandedOver) {
    SessionFile file(logs);
    file.Create();
    file.AddRecord(ClientData, ByteBuffer(1 << 20, 'x'));
    int steps = 0;
    const auto lockFromElsewhere = [&](LogLines, int) {
        ++steps;
        EXPECT_EQ(std::async([&] { return SessionFile(logs).OpenById(file.GetId(), LogAccess::Read, 1s); }).get(),
                  LogOpenResult::Opened);
    };
    LogReader(logs, labels, {.log = file.GetId()}, lockFromElsewhere).Read();
    EXPECT_GT(steps, 3);
}

TEST_F(LogReaderTest, ALoaderWaitsForTheWindowToTakeWhatItRead) {
    const LogId log = WriteLog(logs, LogRecords(64, {ServerData, std::string(64 << 10, 'x')}));
    LogLoader loader(logs, labels);
    size_t deliveries = 0, lines = 0;
    bool finished = false;
    QObject::connect(&loader, &LogLoader::LinesRead, [&](LogLines& read, int) {
        ++deliveries;
        lines += read.body.LineCount();
    });
    QObject::connect(&loader, &LogLoader::Finished, [&](const LogOutcome&) { finished = true; });
    loader.Start({.log = log});

    // A window that is busy for a while must not find the whole log queued up for it.
    std::this_thread::sleep_for(300ms);
    QCoreApplication::processEvents();
    EXPECT_LE(deliveries, 3U);
    ASSERT_TRUE(WaitFor([&] { return finished; }));
    EXPECT_GT(deliveries, 10U);
    Read({.log = log});
    EXPECT_EQ(lines, text.LineCount()) << "nothing is lost by waiting";
}

TEST_F(LogReaderTest, SaysWhyThereIsNothingOrNoMoreToRead) {
    EXPECT_EQ(Read({}), "   Detailed log was not requested for the event\n");
    EXPECT_EQ(Read({.log = 77}), "Session log or message not found\n");

    const LogId log = WriteLog(logs, {{ClientData, "sound"}});
    WriteText(logs.GetPath(log), ReadText(logs.GetPath(log)) + Raw(LogRecordHeader{ServerData, UINT32_MAX}) + "torn");
    EXPECT_EQ(Read({.log = log}), "Client -> Server\nsound\nThe log file is corrupted and can't be read\n");
    WriteText(logs.GetPath(log), "no log");
    EXPECT_EQ(Read({.log = log}), "The log file is corrupted and can't be read\n");
}

TEST_F(LogReaderTest, ReadsTheOlderLayout) {
    std::string secret = "enciphered text";
    logs.GetCipher().EncryptBuffer({reinterpret_cast<uint8_t*>(secret.data()), secret.size()});
    const std::string cipher = Record(16, Raw(0) + Raw(1) + std::string(16, 0));
    const std::string addresses = "\x0A\0\0\x05\x0A\0\0\x17"s + std::string(12, 1) + Raw<uint16_t>(4001) + "\x17\0"s;
    ASSERT_TRUE(MakePrivateFolder(logs.GetPath(0).parent_path()));
    const auto write = [&](LogId id, const char* extension, const std::string& content) {
        WriteText(logs.GetPath(id).replace_extension(extension), content);
    };
    write(1, "dir",
          std::string(29, 0x7F) + Record(0, "HELO") + Record(3, Raw(2)) + Record(3, Raw(9)) + Record(4, addresses));
    write(2, "msg", cipher + Record(3, Raw(1)) + Record(1, secret) + Record(21, "") + Record(0, "after the end"));
    write(3, "tn", Record(1, "start") + Raw(0) + Raw(UINT32_MAX) + "torn");

    EXPECT_THAT(Read({.log = 1, .code = {3}}),
                EndsWith("Client port = 4001\nServer port = 23 \n\nClient -> Server\nHELO\nGo to the message log\n\n"
                         "Session log or message not found\n\n"));
    EXPECT_EQ(Read({.log = 2, .code = {2}}), "Go to the session log\n\nServer -> Client\nenciphered text\n");
    EXPECT_EQ(text.Line(0).link, (LogLink{1, true}));
    EXPECT_THAT(Read({.log = 3, .code = kTelnet}), EndsWith("torn\nThe log file is corrupted and can't be read\n"));
}

TEST_F(LogReaderTest, LabelsNameUsersAndDurations) {
    const TextId user = app.Data().userNames.GetId("al\nice");
    for (const auto& [layout, label] : {std::pair(0, "<al ice> pc"), {1, "pc <al ice>"}, {2, "pc"}}) {
        app.GetOptions().userViewLayout = layout;
        EXPECT_EQ(labels.FormatUserLabel(user, "pc"), label);
    }
    app.GetOptions().userViewLayout = 1;
    EXPECT_EQ(labels.FormatUserLabel(999, "pc"), "pc <Unknown User>");
    EXPECT_EQ(labels.FormatUserLabel(kNoText, "pc"), "pc");

    NodeValues leaf{.kindByte = 7 | NodeValues::kLeafBit, .key = 1000, .lastTime = 1000 + 26 * 3600 + 65};
    EXPECT_THAT(labels.GetNodeLabel(leaf), Not(HasSubstr("duration")));
    leaf.flags = TreeFlag::kEnded;
    EXPECT_THAT(labels.GetNodeLabel(leaf), EndsWith(",duration 26:01:05"));
}

}  // namespace
}  // namespace ql::test
