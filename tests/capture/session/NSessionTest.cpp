#include "capture/session/content/ContentConditions.h"
#include "capture/session/tcp/TcpParser.h"
#include "capture/session/tcp/TcpSession.h"
#include "capture/support/ParserHarness.h"

#include <gtest/gtest.h>

namespace ql::test {
namespace {

class NoteSession final : public CNSession {
public:
    NoteSession(CNSession* parent, bool scanned) : CNSession(parent), m_scanned(scanned) {}

private:
    uint32_t GetSessionType() const override { return SessionTypeMask::kMessage; }
    bool NeedsVirusCheck() const override { return m_scanned; }
    void FillRulePacket(CRulePacket& packet) override { packet.title = Context().miscTexts.GetId("A note"); }
    const ConditionMap& GetConditionMap() const override {
        static const ConditionMap map{&CNSession::GetConditionMap(), {{Condition::Body, kSearch<MatchText>}}};
        return map;
    }

    bool m_scanned;
};

/// A small protocol: after the client's "NOTE" or "SCAN", what the server says is a message.
class NotesSession final : public CTcpSession {
public:
    using CTcpSession::CTcpSession;

    void Update(Direction direction, std::string_view bytes) override {
        if (m_note) {
            m_note->Store(direction, bytes, FragmentKind::Message);
            AddChild(*m_note);
            return m_note.reset();
        }
        const FragmentNumber command = Data().All().end;
        StoreFragment(direction, bytes);
        if (bytes == "HALFWAY") return CheckImmediateRules();
        if (bytes != "NOTE" && bytes != "SCAN") return CheckRules();
        m_note = std::make_unique<NoteSession>(this, bytes == "SCAN");
        MoveFragments(command, *m_note);
    }

private:
    bool MatchSize(CRulePacket& /*packet*/, const RuleParams& params) {
        return Data().TotalBytes() > params[0].number1;
    }
    const ConditionMap& GetConditionMap() const override {
        static const ConditionMap map{
            &CTcpSession::GetConditionMap(),
            {{.condition = Condition::User, .handler = kSearch<MatchText>, .marksSession = true},
             {.condition = Condition::TransferSize, .handler = kCall<&NotesSession::MatchSize>, .immediate = true}}};
        return map;
    }

    std::unique_ptr<NoteSession> m_note;
};

/// Makes a session of each client turn and what answers it.
class ExchangeReader final : public TcpReader {
public:
    explicit ExchangeReader(TcpConnection& connection) : m_connection(connection) {}

    void Update(Direction direction, std::string_view bytes) override {
        if (direction == Direction::Client) {
            OnConnectionEnded();
            m_exchange = std::make_unique<CTcpSession>(m_connection);
        }
        m_exchange->Update(direction, bytes);
    }
    void OnGap(Direction, uint64_t) override {}
    void OnConnectionEnded() override {
        if (m_exchange) m_exchange->CloseData();
    }
    Duration GetTimeout() const override { return 60s; }

private:
    TcpConnection& m_connection;
    std::unique_ptr<CTcpSession> m_exchange;
};

class NSessionTest : public testing::Test, public ParserHarness {
protected:
    NSessionTest() { Use<CTcpParser>(ParserId::Pop, "Test parser", CTcpParser::CreateSession<NotesSession>); }

    EventId AddKeyword(Condition condition, std::string text) {
        return AddEvent({.condition = condition, .params = {CRuleParam::OfText(std::move(text))}});
    }
};

TEST_F(NSessionTest, AKeptChildKeepsItsParentsLogAndAnUnkeptOneLeavesNothing) {
    AddKeyword(Condition::Body, "wanted");
    Play({Server("hello"), Client("NOTE"), Server("dull"), Client("bye")});
    EXPECT_TRUE(Logs().empty());

    Play({Server("hello"), Client("NOTE"), Server("wanted"), Client("NOTE"), Server("dull"), Client("bye")});
    const std::vector<LoggedSession> found = Logs();
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].Sent(Direction::Client), "bye");
    EXPECT_EQ(found[0].records.at(1).data, "hello");
    EXPECT_EQ(found[0].records.at(2).type, LogRecordType::ChildLink);
    EXPECT_EQ(found[1].parent, found[0].id);
    EXPECT_EQ(found[1].Sent(Direction::Client), "NOTE");
    EXPECT_EQ(found[1].Of(LogRecordType::ServerMessage), std::vector<std::string>{"wanted"});

    ASSERT_EQ(Alerts().size(), 1U);
    EXPECT_EQ(Alerts()[0].record.logId, found[1].id);
    EXPECT_EQ(miscTexts.GetText(Alerts()[0].titleId), "A note");
}

TEST_F(NSessionTest, LaterChildrenInheritTheEventThatMarkedTheirParent) {
    const EventId event = AddKeyword(Condition::User, "mallory");
    Play({Client("NOTE"), Server("before"), Client("mallory"), Client("NOTE"), Server("after")});
    ASSERT_EQ(Alerts().size(), 2U);
    EXPECT_EQ(Alerts()[1].eventId, event);
    EXPECT_TRUE(AnyLogHolds("after"));
    EXPECT_FALSE(AnyLogHolds("before"));
}

TEST_F(NSessionTest, AScannedChildGoesToTheVirusCheckAloneMatchedOrNot) {
    const EventId event = AddKeyword(Condition::Body, "wanted");
    Play({Client("SCAN"), Server("dull"), Client("SCAN"), Server("wanted")});
    const std::vector<ActionPacket> packets = virusCheck.Packets();
    ASSERT_EQ(packets.size(), 2U);
    EXPECT_FALSE(packets[0].HasEvent());
    EXPECT_EQ(packets[1].eventId, event);
    EXPECT_TRUE(packets[0].finished && packets[1].runKinds && packets[1].action);
    EXPECT_TRUE(AnyLogHolds("dull"));
    EXPECT_TRUE(actions.Packets().empty());
}

TEST_F(NSessionTest, AnImmediateCheckTestsOnlyTheConditionsThatAskForIt) {
    AddKeyword(Condition::Text, "HALFWAY");
    const EventId size = AddEvent({.condition = Condition::TransferSize, .params = {{.number1 = 3}}});
    TcpScript connection = Connect();
    Say(connection, {Client("HALFWAY")});
    ASSERT_EQ(Alerts().size(), 1U);
    EXPECT_EQ(Alerts()[0].eventId, size);
}

TEST_F(NSessionTest, EachExchangeOfAConnectionIsCheckedAndLoggedAloneAndCanBlockIt) {
    Use<CTcpParser>(ParserId::Http, "Test parser", CTcpParser::CreateSession<ExchangeReader>);
    AddEvent({.condition = Condition::Text, .params = {CRuleParam::OfText("bad")}, .blockWith = "No"});
    AddKeyword(Condition::Text, "good");
    TcpScript connection = Connect();
    Say(connection,
        {Client("1"), Server("good"), Client("2"), Server("dull"), Client("3"), Server("bad"), Client("4")});

    ASSERT_EQ(Logs().size(), 2U);
    EXPECT_EQ(Logs()[0].Sent(Direction::Client), "1");
    EXPECT_EQ(Logs()[1].Sent(Direction::Client), "3");
    EXPECT_EQ(blocks.sent.size(), 1U);
}

}  // namespace
}  // namespace ql::test
