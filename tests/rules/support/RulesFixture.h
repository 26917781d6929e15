// The loaded rules of a first run, and a way to ask the real driver what it makes of a connection under them.
#pragma once

#include <gmock/gmock.h>

#include "driver/support/Frames.h"
#include "rules/support/TestRules.h"

namespace ql {

struct HomeHolder {
    TestHome testHome;
};

/// What became of a connection: the id of the event that blocked it, or one of these.
inline constexpr int kParsed = -1;
inline constexpr int kCountedOnly = -2;
inline constexpr int kExcluded = -3;

inline Ipv4Address Ip(std::string_view text) {
    return Ipv4Address::Parse(text).value();
}

inline test::Frames Fetch(std::string_view client, std::string_view server, uint16_t port = 80,
                          std::string_view request = "GET / HTTP/1.1\r\nHost: example.org\r\n\r\n") {
    return test::TcpScript(test::At(client, 40000), test::At(server, port)).Handshake().Client(request).frames;
}

class RulesFixture : public testing::Test, private HomeHolder, public TestRules {
protected:
    RulesFixture() : TestRules(testHome) {}

    int64_t Count(std::string_view rows) { return Db().QueryInt(Format("SELECT count(*) FROM %s", rows)).value(); }

    /// `whileOpen` runs when the driver has its tables, as a change made while tracing would.
    int Replay(const test::Frames& frames, const std::function<void()>& whileOpen = {}) {
        const Path capture = home.workspace.Folder() / "frames.pcap";
        test::WritePcap(capture, frames);
        driver.OpenDriver({"file:" + capture.string()});
        rules.AddAllToDriver();
        if (whileOpen) whileOpen();

        Outcome outcome;
        driver.StartTracing(outcome);
        EXPECT_TRUE(Eventually([&] { return outcome.ended.load(); }));
        driver.StopTracing();
        driver.CloseDriver();
        return outcome.verdict;
    }

private:
    struct Outcome final : FrameSink {
        bool StorePacket(const CaptureRecord& record) override {
            const int unblocked = record.statisticsOnly ? kCountedOnly : kParsed;
            verdict = std::max(verdict, record.match != kNoDriverMatch ? record.match : unblocked);
            return true;
        }
        void Flush() override {}
        bool WaitForRoom(std::chrono::milliseconds) override { return true; }
        void CountFrames(FrameFate, uint64_t) override {}
        void OnEndOfFiles() override { ended = true; }

        int verdict = kExcluded;
        std::atomic<bool> ended = false;
    };
};

}  // namespace ql
