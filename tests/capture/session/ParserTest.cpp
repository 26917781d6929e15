#include "capture/session/tcp/TcpParser.h"
#include "capture/session/tcp/TcpSession.h"
#include "capture/support/ParserHarness.h"
#include "core/MemoryPool.h"
#include "platform/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>

#include <unistd.h>

namespace ql::test {
namespace {

class ParserTest : public testing::Test, public ParserHarness {
protected:
    ParserTest() {
        Use<CTcpParser>(ParserId::DefaultTcp, "Test parser", CTcpParser::CreateSession<CTcpSession>);
        AddEvent();
    }
    ~ParserTest() override { parser->Stop(); }

    /// Returns how many packets were refused.
    size_t PostOpenConnection() {
        TcpScript connection(client, server);
        ++client.port;
        PacketBatch batch;
        for (const ByteBuffer& frame : connection.Handshake().Client("hello").frames) {
            batch.packets.push_back(Decode(frame).CopyTo(pool));
        }
        return parser->PostPackets(std::move(batch));
    }
    void Configure(std::string_view name, int value) { home.settings.WriteInt("ANConfig\\Test parser", name, value); }

    CMemoryPool pool{2048, 64};
};

TEST_F(ParserTest, APauseParsesWhatIsQueuedAndThenClosesEverySessionAsDoesAStop) {
    EXPECT_EQ(PostOpenConnection(), 5U);
    ASSERT_TRUE(parser->Start());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(PostOpenConnection(), 0U);
    ASSERT_TRUE(parser->Pause());
    EXPECT_TRUE(Eventually([&] { return Finished().size() == 20 && parser->GetStats().sessions == 0; }));

    ASSERT_TRUE(parser->Resume());
    PostOpenConnection();
    ASSERT_TRUE(Eventually([&] { return parser->GetStats().sessions == 1; }));
    ASSERT_TRUE(parser->Stop());
    EXPECT_EQ(Logs().size(), 21U);
    EXPECT_FALSE(parser->KillSession(1));
    EXPECT_TRUE(parser->Start());
}

TEST_F(ParserTest, ABusyParserStillTimesSessionsOut) {
    parser->Start();
    PostOpenConnection();
    ASSERT_TRUE(Eventually([&] { return parser->GetStats().sessions == 1; }));
    Clock::Advance(2h);
    EXPECT_TRUE(Eventually([&] { return parser->RepostListedSessions() && Finished().size() == 1; }));
}

TEST_F(ParserTest, TheLimitsRefusePacketsAndSessionsButNoCommand) {
    Configure("PacketQueMaxSize", 3);
    Configure("MaxTracedSessions", 0);
    parser->Start();
    EXPECT_EQ(PostOpenConnection(), 2U);
    EXPECT_TRUE(parser->ShowSession(42));
    ASSERT_TRUE(Eventually([&] { return !home.notices.Of<notice::SessionCommandFailed>().empty(); }));
    EXPECT_TRUE(home.notices.Of<notice::SessionCommandFailed>()[0].noSuchSession);
    EXPECT_EQ(parser->GetStats().sessions, 0U);
}

TEST_F(ParserTest, AHigherThreadPriorityIsALowerNiceValue) {
    const auto niceOfParser = []() -> std::optional<int> {
        for (const std::filesystem::directory_entry& task : std::filesystem::directory_iterator("/proc/self/task")) {
            if (ReadText(task.path() / "comm") != "Test parser\n") continue;
            // The fields after the name, which ends with the last ')': the nice value is the 17th of them.
            const std::string stat = ReadText(task.path() / "stat");
            std::istringstream fields(stat.substr(stat.rfind(')') + 2));
            std::string field;
            for (int i = 0; i < 17; ++i) fields >> field;
            return std::stoi(field);
        }
        return std::nullopt;
    };
    for (const auto& [priority, nice] : {std::pair{2, -2}, std::pair{-1, 1}, std::pair{30, -20}}) {
        if (nice < 0 && geteuid() != 0) continue;  // raising a thread needs the right to
        Configure("ThreadPriority", priority);
        ASSERT_TRUE(parser->Start());
        EXPECT_TRUE(Eventually([&] { return niceOfParser() == nice; })) << priority;
        ASSERT_TRUE(parser->Stop());
    }
}

}  // namespace
}  // namespace ql::test
