#include <gmock/gmock.h>

#include "driver/RuledDriver.h"
#include "platform/Error.h"
#include "support/TestHome.h"

namespace ql::test {
namespace {

using testing::HasSubstr;

struct FileAdapterTest : testing::Test {
    std::string Capture(const std::string& name, const Frames& frames, int linkType = kLinkTypeEthernet) {
        WritePcap(home.folder / name, frames, linkType);
        return "file:" + (home.folder / name).string();
    }

    std::vector<KeptRecord> ReadToEnd() {
        EXPECT_TRUE(Eventually([&] { return sink.ended.load(); }));
        return sink.Take();
    }

    TestHome home;
    RecordingSink sink;
    CaptureDriver driver;
    const ByteBuffer query = UdpFrame(At("10.0.0.1", 4000), At("10.0.0.2", 53), "?");
};

TEST_F(FileAdapterTest, WaitsForRoomAndWhileSuspendedAndLosesNothing) {
    Frames frames(2000, query);
    frames.push_back(TcpFrame(At("10.0.0.1", 4000), At("10.0.0.2", 80), kAck, 1, 1));
    driver.OpenDriver(ParseAdapterList(Capture("a.pcap", frames) + " , " + Capture("b.pcap", {query})));
    LoadServicesAndStations(driver);
    AddConnectionBlocker(driver, {.eventId = 7, .serviceId = kWeb});
    sink.hasRoom = false;
    driver.StartTracing(sink);
    ASSERT_TRUE(Eventually([&] { return sink.refusals > 1; }));
    driver.SuspendCapture();
    sink.hasRoom = true;
    EXPECT_FALSE(Eventually([&] { return !sink.Take().empty(); }, 50ms));
    driver.ResumeCapture();

    const auto records = ReadToEnd();
    ASSERT_EQ(records.size(), 2002);
    EXPECT_EQ(records[2000].match, 7);
    EXPECT_TRUE(records[2001].adapter == 1 && records[2001].fromFile);
    EXPECT_EQ(sink.Counted(FrameFate::Dropped), 0);
}

TEST_F(FileAdapterTest, ADamagedTailEndsTheFile) {
    const std::string name = Capture("cut.pcap", {query, query});
    const Path path = home.folder / "cut.pcap";
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 5);
    driver.OpenDriver({name});
    driver.StartTracing(sink);
    EXPECT_EQ(ReadToEnd().size(), 1);
    EXPECT_THAT(home.TraceText(), HasSubstr("cut.pcap ends in damage"));
}

TEST_F(FileAdapterTest, ReadsTokenRingWithASourceRouteAndFddi) {
    const ByteBuffer snap{0xAA, 0xAA, 3, 0, 0, 0, 8, 0};
    ByteBuffer ring{0x10, 0x40, 1, 2, 3, 4, 5, 6, 0x80, 2, 3, 4, 5, 7, 4, 0, 9, 9};
    ByteBuffer fddi{0x54, 1, 2, 3, 4, 5, 6, 0, 2, 3, 4, 5, 7};
    for (ByteBuffer* frame : {&ring, &fddi}) {
        Append(*frame, snap);
        Append(*frame, DatagramOf(query));
    }
    driver.OpenDriver(std::vector{Capture("ring.pcap", {ring}, 6), Capture("fddi.pcap", {fddi}, 10)});
    driver.StartTracing(sink);

    const auto records = ReadToEnd();
    ASSERT_EQ(records.size(), 2);
    EXPECT_TRUE(records[0].media == Media::TokenRing && records[1].media == Media::Fddi);
    for (const KeptRecord& record : records) {
        EXPECT_EQ(record.datagramBytes, ToBuffer(DatagramOf(query)));
        EXPECT_EQ(ReadLinkHeader(record.media, record.linkBytes)->dest, (MacAddress{{1, 2, 3, 4, 5, 6}}));
    }
}

TEST_F(FileAdapterTest, SaysWhichAdaptersFailedAndWhy) {
    WriteText(home.folder / "letter.txt", "Dear administrator, this is no capture.");
    std::vector<std::string> names{"nosuch0", "file:/no/such.pcap", "file:" + (home.folder / "letter.txt").string(),
                                   Capture("raw.pcap", {}, 101)};
    EXPECT_THAT([&] { driver.OpenDriver(names); },
                testing::ThrowsMessage<Error>(AllOf(HasSubstr("interface nosuch0"), HasSubstr("/no/such.pcap"),
                                                    HasSubstr("letter.txt is no capture"), HasSubstr("Raw IP"))));
    EXPECT_FALSE(driver.ResetServiceTable() || driver.SuspendCapture() || driver.StartTracing(sink));

    names.resize(kMaxAdapters + 1, Capture("good.pcap", {query}));
    std::vector<int> codes;
    for (const auto& adapter : driver.OpenDriver(names).adapters) codes.push_back(static_cast<int>(adapter.code));
    EXPECT_THAT(codes, testing::ElementsAre(4, 4, 7, 5, 1, 1, 1, 1, 7));
    EXPECT_THAT(home.TraceText(),
                AllOf(HasSubstr("Adapter #9 failed to open."), HasSubstr("Opened 4 adapters from 9.")));
    driver.StartTracing(sink);
    EXPECT_EQ(ReadToEnd().at(0).adapter, 4);
}

}  // namespace
}  // namespace ql::test
