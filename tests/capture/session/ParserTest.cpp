#include "capture/session/tcp/TcpParser.h"
#include "capture/session/tcp/TcpSession.h"
#include "capture/support/ParserHarness.h"
#include "core/MemoryPool.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ql::test
